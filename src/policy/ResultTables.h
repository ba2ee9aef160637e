// What the result files, the report and the sweep read of an evaluated run:
// for every session t (sessions to go, 0..T+1) and vial count d (0..D), the
// close threshold and the four expectations at the opening of session t with
// nobody carried over. Row t = 0 and column d = 0 hold zeros, as the
// induction's boundary does.
#pragma once

#include <cstdint>

#include "model/DenseTable.h"

namespace vialpolicy {

struct ResultTables {
    Table2<std::int32_t> optimalClose;         // [t][d]: last slot at which opening is at least as good
    Table2<double> expectedVaccinations;       // [t][d]: optimal policy
    Table2<double> expectedOpen;               // [t][d]: optimal policy, vials opened
    Table2<double> greedyExpectedVaccinations; // [t][d]: greedy policy
    Table2<double> greedyExpectedOpen;         // [t][d]: greedy policy, vials opened
};

}  // namespace vialpolicy
