// Every expectation the backward induction computes, for the optimal and the
// greedy policy. Slot tables are [t][d][n]: a patient at later slot n of
// session t (sessions to go) finds no dose left and d vials are unopened.
// Opening tables are [t][d][j]: session t opens with d vials unopened and j
// turned-away patients carried over. Row t = 0 (after the horizon) and
// column d = 0 (no vial left) stay zero and bound the induction.
#pragma once

#include <cstdint>
#include <memory>

#include "model/DenseTable.h"
#include "model/ModelParameters.h"

namespace vialpolicy {

struct PolicyTables {
    // One block holding all fifteen tables; declared first, so released last.
    std::unique_ptr<TableArena> storage;

    // Slot tables, [0..T+1][0..D][0..N+1].
    Table3<double> slotValue;
    Table3<double> openValue;
    Table3<double> closeValue;
    Table3<double> slotOpened;
    Table3<double> openOpened;
    Table3<double> closeOpened;
    Table3<double> greedySlotValue;
    Table3<double> greedyOpenValue;
    Table3<double> greedySlotOpened;
    Table3<double> greedyOpenOpened;

    // Opening tables, [0..T+1][0..D][0..N-M].
    Table3<double> expectedVaccinations;
    Table3<double> expectedOpen;
    Table3<double> greedyExpectedVaccinations;
    Table3<double> greedyExpectedOpen;

    // Close threshold, [0..T+1][0..D].
    Table2<std::int32_t> optimalClose;
};

// Bytes the fifteen tables hold, saturating at the largest 64-bit value.
std::uint64_t policyTableBytes(const ModelParameters& params);

// Creates the fifteen tables zero-filled: the sums of the induction start from
// these zeros, so a sweep runs once over freshly allocated tables.
void allocatePolicyTables(PolicyTables& policy, const ModelParameters& params);

}  // namespace vialpolicy
