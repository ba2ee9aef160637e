// What the result files, the report and the sweep read of an evaluated run:
// for every session t (sessions to go, 0..T+1) and vial count d (0..D), the
// close threshold and the four expectations at the opening of session t with
// nobody carried over. Row t = 0 and column d = 0 hold zeros, as the
// induction's boundary does.
#pragma once

#include <cstdint>
#include <vector>

#include "model/DenseTable.h"
#include "model/ModelParameters.h"
#include "model/TableShapes.h"
#include "policy/VialStock.h"

namespace vialpolicy {

struct ResultTables {
    Table2<std::int32_t> optimalClose;         // [t][d]: last slot at which opening is at least as good
    Table2<double> expectedVaccinations;       // [t][d]: optimal policy
    Table2<double> expectedOpen;               // [t][d]: optimal policy, vials opened
    Table2<double> greedyExpectedVaccinations; // [t][d]: greedy policy
    Table2<double> greedyExpectedOpen;         // [t][d]: greedy policy, vials opened
};

// Every table has a row per session t = 0..T+1 and a column per vial count d = 0..D.
template <typename Shape>
void describeResultTables(const ModelParameters& params, Shape& shape) {
    const std::uint64_t sessions = static_cast<std::uint64_t>(params.Nses) + 2;
    const std::uint64_t vials = static_cast<std::uint64_t>(vialStockOf(params).vialsLast) + 1;
    shape(&ResultTables::optimalClose, sessions, vials);
    shape(&ResultTables::expectedVaccinations, sessions, vials);
    shape(&ResultTables::expectedOpen, sessions, vials);
    shape(&ResultTables::greedyExpectedVaccinations, sessions, vials);
    shape(&ResultTables::greedyExpectedOpen, sessions, vials);
}

inline std::uint64_t resultTablesBytes(const ModelParameters& params) {
    return describedBytes([&](auto& shape) { describeResultTables(params, shape); });
}

// Creates the tables, zero-filled; throws std::bad_alloc when they cannot be had.
inline void allocateResultTables(ResultTables& results, const ModelParameters& params) {
    createDescribed(results, [&](auto& shape) { describeResultTables(params, shape); });
}

// The same, their pages left to be made present later, listed in `unpopulated`.
inline void allocateResultTablesUnpopulated(ResultTables& results, const ModelParameters& params,
                                            std::vector<TablePages>& unpopulated) {
    createDescribedUnpopulated(results, unpopulated, [&](auto& shape) { describeResultTables(params, shape); });
}

}  // namespace vialpolicy
