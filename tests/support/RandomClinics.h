// Random valid command lines for the differential tests, small enough for
// the term-by-term reference and shaped to reach the edges of every loop of
// the induction.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "model/ModelParameters.h"
#include "support/ModelRuns.h"

namespace vialpolicy::testing {

// The six numbers and the model's constants, every digit.
inline std::string describeWithConstants(const ModelParameters& p) {
    std::ostringstream text;
    text.precision(17);
    text << p.Nses << ' ' << p.TDem << ' ' << p.IInv << ' ' << p.VSize << ' ' << p.Timeslot << ' ' << p.hhat
         << " w=" << p.openingSlotWeight << " r=" << p.rateRatio << " q=" << p.returnProbability;
    if (!p.sessionDemand.empty()) {
        text << " shares=";
        for (const double share : p.sessionDemand) {
            text << share << ',';
        }
    }
    return text.str();
}

// shape (0..9) picks the edge: no opening slot, only opening slots, one
// later slot, vials larger than the session, fewer doses in stock than
// opening slots, exactly as many, no vial, one session, no or full demand,
// many later slots.
inline ModelParameters randomCommand(std::mt19937_64& random, int shape) {
    auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    const std::int32_t T = shape == 7 ? 1 : pick(1, 4);
    std::int32_t N = pick(1, 14);
    if (shape == 9) {
        N = pick(62, 75);  // many later slots: the return weights are inexact there
    }
    std::int32_t M = pick(0, N);
    if (shape == 0) M = 0;
    if (shape == 1) M = N;
    if (shape == 2) M = N - 1;
    std::int32_t V = pick(1, 6);
    if (shape == 3) V = N + pick(1, 5);
    std::int32_t D = pick(1, 6);
    if (shape == 6) D = 0;
    if (shape == 4 && M >= 2) {  // fewer doses in stock than opening slots
        V = pick(1, M / 2 > 0 ? M / 2 : 1);
        D = std::max(1, (M - 1) / V);
    }
    if (shape == 5 && M >= 1) {  // exactly as many doses as opening slots
        V = 1;
        D = M;
    }
    if (shape == 9) {
        M = pick(0, 3);
        D = pick(1, 3);
        V = pick(1, 8);
    }
    const double capacity = static_cast<double>(T) * N;
    double L = std::uniform_real_distribution<double>(0.0, capacity)(random);
    if (shape == 8) L = pick(0, 1) == 0 ? 0.0 : capacity;
    return commandLine(T, L, D, V, N, M);
}

// The constants the command line does not set, drawn at random: patients
// turned away come back, the opening slots weigh less, the rate changes or,
// where it does not, the demand is spread over the sessions unevenly.
inline void randomiseConstants(std::mt19937_64& random, int i, ModelParameters& params) {
    params.returnProbability = std::uniform_real_distribution<double>(0.05, 0.9)(random);
    params.openingSlotWeight = i % 3 == 0 ? 1.0 : std::uniform_real_distribution<double>(0.2, 1.0)(random);
    params.rateRatio = i % 4 == 0 ? 1.0 : std::uniform_real_distribution<double>(0.5, 1.5)(random);
    params.TDem = params.TDem * 0.4;
    if (params.rateRatio == 1.0) {
        // A share for each session, some of them none (a day without
        // a clinic), spreading the demand unevenly.
        for (std::int32_t t = 0; t < params.Nses; ++t) {
            const bool none = std::uniform_int_distribution<int>(0, 4)(random) == 0;
            params.sessionDemand.push_back(none ? 0.0 : std::uniform_real_distribution<double>(0.1, 3.0)(random));
        }
        params.sessionDemand.back() += 0.5;  // at least one above 0
    }
}

}  // namespace vialpolicy::testing
