// What an opening serves: a patients found in the opening slots and b
// returning patients are served together, as far as the doses of the d
// unopened vials reach.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "model/KernelTables.h"

namespace vialpolicy {

struct OpeningServed {
    std::int64_t doses;     // x: doses used at the opening
    std::int64_t vials;     // o: vials opened for them
    std::size_t vialsLeft;  // d': vials still unopened after the opening
    std::size_t leftover;   // r: doses left in the last opened vial, capped at leftoverLast
};

// leftoverLast: the most leftover doses that can still meet a later patient
// (min(V-1, N-M)); more behave like it, since no later slot is left for them.
inline OpeningServed servedAtOpening(std::int64_t a, std::int64_t b, std::int64_t d, std::int64_t V,
                                     std::int64_t leftoverLast) {
    const std::int64_t x = std::min(a + b, V * d);
    // The ceiling of the floating-point quotient, truncated: the exact whole number of vials.
    const std::int64_t o = static_cast<std::int64_t>(std::ceil(static_cast<double>(x) / static_cast<double>(V)));
    return {x, o, static_cast<std::size_t>(d - o), static_cast<std::size_t>(std::min(o * V - x, leftoverLast))};
}

// The same with a kept vial of e doses (1..V-1) at hand: it serves first, and
// new vials are opened only for the patients it cannot serve. x doses in
// all; from the kept vial alone (no vial opened, fromKeptVial) its e-x doses
// stay in it; otherwise o new vials, r left in the last.
struct KeptVialServed {
    OpeningServed served;
    bool fromKeptVial;
};

inline KeptVialServed servedWithKeptVial(std::int64_t a, std::int64_t e, std::int64_t d, std::int64_t V) {
    const std::int64_t x = std::min(a, e + V * d);
    if (x <= e) {
        return {{x, 0, static_cast<std::size_t>(d), static_cast<std::size_t>(e - x)}, true};
    }
    const std::int64_t o =
        static_cast<std::int64_t>(std::ceil(static_cast<double>(x - e) / static_cast<double>(V)));
    return {{x, o, static_cast<std::size_t>(d - o), static_cast<std::size_t>(o * V - (x - e))}, false};
}

// The weight of a filled opening slots (a = 0..min(M, H)), H the doses at hand
// (V*d, and a kept vial's): when they are fewer than the opening slots, the
// last a stands for every outcome with at least that many arrivals, which
// all use every dose.
inline double openingWeight(const SessionKernels& kernels, std::int64_t a, std::int64_t dosesInStock,
                            std::int64_t M) {
    const std::size_t i = static_cast<std::size_t>(a);
    return (dosesInStock < M && a >= std::min(M, dosesInStock)) ? kernels.openingArrivalsTail[i]
                                                                : kernels.openingArrivalsPmf[i];
}

}  // namespace vialpolicy
