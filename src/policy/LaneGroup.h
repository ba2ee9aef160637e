// A group of neighbouring independent sums (slots of a session, or leftover
// dose counts) held in vector registers while their terms are added, each
// lane as if it were computed on its own (see BackwardInduction.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "policy/InductionKernels.h"

namespace vialpolicy {

// Four doubles: one register with AVX2, two with SSE2. A group is two of them.
typedef double FourLanes __attribute__((vector_size(4 * sizeof(double))));

struct LaneGroup {
    FourLanes low = {0.0, 0.0, 0.0, 0.0};
    FourLanes high = {0.0, 0.0, 0.0, 0.0};
};

static_assert(inductionLanes == 8, "a lane group holds two sets of four lanes");

inline LaneGroup loadLanes(const double* values) {
    LaneGroup group;
    std::memcpy(&group.low, values, sizeof group.low);
    std::memcpy(&group.high, values + 4, sizeof group.high);
    return group;
}

inline void storeLanes(const LaneGroup& group, double* values) {
    std::memcpy(values, &group.low, sizeof group.low);
    std::memcpy(values + 4, &group.high, sizeof group.high);
}

// sum = sum + factor * weight, in every lane.
inline void addTerm(LaneGroup& sum, double factor, const LaneGroup& weight) {
    sum.low = sum.low + factor * weight.low;
    sum.high = sum.high + factor * weight.high;
}

// sum = sum + factor * weight, with a factor of its own in every lane.
inline void addTerm(LaneGroup& sum, const LaneGroup& factor, const LaneGroup& weight) {
    sum.low = sum.low + factor.low * weight.low;
    sum.high = sum.high + factor.high * weight.high;
}

// addend + value, in every lane.
inline LaneGroup addToLanes(const LaneGroup& addend, double value) {
    LaneGroup group;
    group.low = addend.low + value;
    group.high = addend.high + value;
    return group;
}

}  // namespace vialpolicy
