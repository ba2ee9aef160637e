// A group of neighbouring independent sums (slots of a session, or leftover
// dose counts) held in vector registers while their terms are added, each
// lane as if it were computed on its own (see BackwardInduction.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "policy/InductionKernels.h"

namespace vialpolicy {

// Eight doubles: one register with AVX-512, two with AVX2, four with SSE2.
typedef double EightLanes __attribute__((vector_size(8 * sizeof(double))));

struct LaneGroup {
    EightLanes lanes = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

static_assert(inductionLanes == 8, "a lane group holds eight lanes");

inline LaneGroup loadLanes(const double* values) {
    LaneGroup group;
    std::memcpy(&group.lanes, values, sizeof group.lanes);
    return group;
}

inline void storeLanes(const LaneGroup& group, double* values) { std::memcpy(values, &group.lanes, sizeof group.lanes); }

// sum = sum + factor * weight, in every lane.
inline void addTerm(LaneGroup& sum, double factor, const LaneGroup& weight) {
    sum.lanes = sum.lanes + factor * weight.lanes;
}

// sum = sum + factor * weight, with a factor of its own in every lane.
inline void addTerm(LaneGroup& sum, const LaneGroup& factor, const LaneGroup& weight) {
    sum.lanes = sum.lanes + factor.lanes * weight.lanes;
}

// addend + value, in every lane.
inline LaneGroup addToLanes(const LaneGroup& addend, double value) {
    LaneGroup group;
    group.lanes = addend.lanes + value;
    return group;
}

}  // namespace vialpolicy
