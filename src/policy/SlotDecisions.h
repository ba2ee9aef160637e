// The optimal policy's choice at every later slot of every step, kept for
// tools that follow the policy through a horizon (a simulation of the
// clinic): one bit for each (t, d, n), set where the policy opens a vial.
// The induction fills it only when asked. Each session has whole words of
// its own, so workers that evaluate different sessions never share a word.
#pragma once

#include <cstdint>
#include <vector>

#include "model/ModelParameters.h"
#include "model/TableSizing.h"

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

// Describes (counts or creates, all clear) the bits of a run.
inline void sizeSlotDecisions(SlotDecisions& decisions, const ModelParameters& params, TableSizing& sizing) {
    decisions.slots = static_cast<std::uint64_t>(params.Timeslot) + 1;
    decisions.vials = static_cast<std::uint64_t>(params.IInv) + 1;
    decisions.sessionWords = (saturatingMultiply(decisions.slots, decisions.vials) + 63) / 64;
    sizeVector(decisions.bits, saturatingMultiply(static_cast<std::uint64_t>(params.Nses) + 1, decisions.sessionWords),
               sizing);
}

}  // namespace vialpolicy
