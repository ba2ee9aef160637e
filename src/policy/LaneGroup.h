// A group of neighbouring independent sums (slots of a session, or leftover
// dose counts) held in vector registers while their terms are added, each
// lane as if it were computed on its own (see BackwardInduction.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "policy/InductionKernels.h"

namespace vialpolicy {

// Eight doubles: one register with AVX-512, two with AVX2, four with SSE2.
// Every function here is always inlined, also without optimisation: each
// version of a hot loop then holds its own copy, and no vector crosses a call
// between code built for different vector units (whose conventions for
// passing vectors differ).
typedef double EightLanes __attribute__((vector_size(8 * sizeof(double))));

struct LaneGroup {
    EightLanes lanes = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
};

static_assert(inductionLanes == 8, "a lane group holds eight lanes");

[[gnu::always_inline]] inline LaneGroup loadLanes(const double* values) {
    LaneGroup group;
    std::memcpy(&group.lanes, values, sizeof group.lanes);
    return group;
}

[[gnu::always_inline]] inline void storeLanes(const LaneGroup& group, double* values) { std::memcpy(values, &group.lanes, sizeof group.lanes); }

// The first `count` lanes (1..8) into values[0..count-1], the others left
// alone: a whole group at once where it is whole.
[[gnu::always_inline]] inline void storeCounted(const LaneGroup& group, std::int64_t count, double* values) {
    if (count == inductionLanes) {
        storeLanes(group, values);
        return;
    }
    double stored[inductionLanes];
    storeLanes(group, stored);
    for (std::int64_t i = 0; i < count; ++i) {
        values[i] = stored[i];
    }
}

// count values from `from` to `to`, whole groups of lanes first: a run too
// short for a library call to pay.
[[gnu::always_inline]] inline void copyRun(const double* from, std::int64_t count, double* to) {
    std::int64_t i = 0;
    for (; i + inductionLanes <= count; i += inductionLanes) {
        storeLanes(loadLanes(from + i), to + i);
    }
    for (; i < count; ++i) {
        to[i] = from[i];
    }
}

// sum = sum + factor * weight, in every lane.
[[gnu::always_inline]] inline void addTerm(LaneGroup& sum, double factor, const LaneGroup& weight) {
    sum.lanes = sum.lanes + factor * weight.lanes;
}

// sum = sum + factor * weight, with a factor of its own in every lane.
[[gnu::always_inline]] inline void addTerm(LaneGroup& sum, const LaneGroup& factor, const LaneGroup& weight) {
    sum.lanes = sum.lanes + factor.lanes * weight.lanes;
}

// sum = sum + factor * weight, with a factor of its own in every lane and one weight.
[[gnu::always_inline]] inline void addScaled(LaneGroup& sum, const LaneGroup& factor, double weight) {
    sum.lanes = sum.lanes + factor.lanes * weight;
}

// sum = sum + term, the same term in every lane.
[[gnu::always_inline]] inline void addToEach(LaneGroup& sum, double term) { sum.lanes = sum.lanes + term; }

// addend + value, in every lane.
[[gnu::always_inline]] inline LaneGroup addToLanes(const LaneGroup& addend, double value) {
    LaneGroup group;
    group.lanes = addend.lanes + value;
    return group;
}

}  // namespace vialpolicy
