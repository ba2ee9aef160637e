// The optimal policy's choice at every later slot of every step, kept for
// tools that follow the policy through a horizon (a simulation of the
// clinic): one bit for each (t, d, n), set where the policy opens a vial.
// The induction fills it only when asked. Each session has whole words of
// its own, so workers that evaluate different sessions never share a word.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ModelParameters.h"
#include "model/TableShapes.h"
#include "policy/VialStock.h"

namespace vialpolicy {

struct SlotDecisions {
    std::uint64_t slots = 0;           // n = 0..N
    std::uint64_t vials = 0;           // d = 0..D
    std::uint64_t sessionWords = 0;    // words of one session
    std::vector<std::uint64_t> bits;   // sessions t = 0..T

    bool opens(std::int32_t t, std::int32_t d, std::int32_t n) const {
        const std::uint64_t bit = static_cast<std::uint64_t>(d) * slots + static_cast<std::uint64_t>(n);
        return (bits[static_cast<std::uint64_t>(t) * sessionWords + bit / 64] >> (bit % 64)) & 1U;
    }
    void setOpens(std::int32_t t, std::int32_t d, std::int32_t n) {
        const std::uint64_t bit = static_cast<std::uint64_t>(d) * slots + static_cast<std::uint64_t>(n);
        bits[static_cast<std::uint64_t>(t) * sessionWords + bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
};

// The extents of a run's bits: whole words per session, sessions t = 0..T.
inline SlotDecisions slotDecisionExtents(const ModelParameters& params) {
    SlotDecisions extents;
    extents.slots = static_cast<std::uint64_t>(params.Timeslot) + 1;
    extents.vials = static_cast<std::uint64_t>(vialStockOf(params).vialsLast) + 1;
    extents.sessionWords = (saturatingMultiply(extents.slots, extents.vials) + 63) / 64;
    return extents;
}

inline std::uint64_t slotDecisionWords(const SlotDecisions& extents, const ModelParameters& params) {
    return saturatingMultiply(static_cast<std::uint64_t>(params.Nses) + 1, extents.sessionWords);
}

inline std::uint64_t slotDecisionsBytes(const ModelParameters& params) {
    return vectorBytes<std::uint64_t>(slotDecisionWords(slotDecisionExtents(params), params));
}

// Creates the bits of a run, all clear; throws std::bad_alloc when they
// cannot be had.
inline void allocateSlotDecisions(SlotDecisions& decisions, const ModelParameters& params) {
    decisions = slotDecisionExtents(params);
    createVector(decisions.bits, slotDecisionWords(decisions, params));
}

}  // namespace vialpolicy
