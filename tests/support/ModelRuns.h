// Evaluates the model in process for a command line given as numbers, and
// reads the results the way the result files name them. Shared by the model
// tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "model/ModelParameters.h"
#include "policy/ModelEvaluation.h"
#include "policy/ResultTables.h"
#include "policy/reference/ReferenceEvaluation.h"
#include "system/MemoryBudget.h"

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

template <typename Element>
bool sameBits(const Table2<Element>& a, const Table2<Element>& b) {
    return a.values.size() == b.values.size() && a.columns == b.columns &&
           std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(Element)) == 0;
}

// Every value the outputs read, bit for bit.
inline bool sameResults(const ResultTables& a, const ResultTables& b) {
    return sameBits(a.optimalClose, b.optimalClose) && sameBits(a.expectedVaccinations, b.expectedVaccinations) &&
           sameBits(a.expectedOpen, b.expectedOpen) &&
           sameBits(a.greedyExpectedVaccinations, b.greedyExpectedVaccinations) &&
           sameBits(a.greedyExpectedOpen, b.greedyExpectedOpen);
}

// The program's evaluation of a run whose parameters are valid.
inline ModelEvaluation evaluated(const ModelParameters& params, int workers = 1, bool keepDecisions = false) {
    ModelEvaluation evaluation;
    if (!fitsInMemory(bytesBeforeKernels(params, workers, keepDecisions))) {
        throw std::bad_alloc();
    }
    if (!fitsInMemory(evaluationBytes(params, workers, keepDecisions)) ||
        !allocateEvaluation(evaluation, params, workers, keepDecisions)) {
        throw std::bad_alloc();
    }
    computeKernels(evaluation, params);
    runInduction(evaluation, params, InductionProgress{});
    return evaluation;
}

// The term-by-term evaluation, with every table of the model.
inline ReferenceEvaluation evaluatedByReference(const ModelParameters& params) {
    ReferenceEvaluation evaluation;
    evaluateReference(evaluation, params);
    return evaluation;
}

}  // namespace vialpolicy::testing
