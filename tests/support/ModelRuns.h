// Evaluates the model in process for a command line given as numbers, and
// reads the results the way the result files name them. Shared by the model
// tests.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "model/ModelParameters.h"
#include "run/ModelEvaluation.h"

namespace vialpolicy::testing {

// The six numbers of a command line, with the model's fixed constants.
inline ModelParameters commandLine(std::int32_t T, double L, std::int32_t D, std::int32_t V, std::int32_t N,
                                   std::int32_t M) {
    ModelParameters params;
    params.Nses = T;
    params.TDem = L;
    params.IInv = D;
    params.VSize = V;
    params.Timeslot = N;
    params.hhat = M;
    return params;
}

inline std::string describe(const ModelParameters& params) {
    std::ostringstream text;
    text.precision(17);
    text << params.Nses << ' ' << params.TDem << ' ' << params.IInv << ' ' << params.VSize << ' ' << params.Timeslot
         << ' ' << params.hhat;
    return text.str();
}

// Opening values with nobody carried over: what the result files hold.
inline double expectedVaccinations(const ModelEvaluation& e, std::int32_t t, std::int32_t d) {
    return e.policy.expectedVaccinations.at(t, d, 0);
}
inline double greedyExpectedVaccinations(const ModelEvaluation& e, std::int32_t t, std::int32_t d) {
    return e.policy.greedyExpectedVaccinations.at(t, d, 0);
}
inline double expectedOpen(const ModelEvaluation& e, std::int32_t t, std::int32_t d) {
    return e.policy.expectedOpen.at(t, d, 0);
}
inline double greedyExpectedOpen(const ModelEvaluation& e, std::int32_t t, std::int32_t d) {
    return e.policy.greedyExpectedOpen.at(t, d, 0);
}

}  // namespace vialpolicy::testing
