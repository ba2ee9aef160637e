// Every expectation the backward induction computes, for the optimal and the
// greedy policy. Slot tables are [t][d][n]: a patient at later slot n of
// session t (sessions to go) finds no dose left and d vials are unopened.
// Opening tables are [t][d][j][e][g]: session t opens with d vials unopened,
// j turned-away patients carried over and a kept vial holding e doses that
// has passed g session ends. Row t = 0 (after the horizon) and, with no kept
// vial, column d = 0 (no vial left) stay zero and bound the induction.
#pragma once

#include <cstdint>
#include <memory>

#include "model/DenseTable.h"
#include "model/ModelParameters.h"

namespace vialpolicy {

// One opening table, [0..T+1][0..D][0..N-M][0..V-1][0..G] with G = min(K, T).
// Only two kinds of state occur at an opening: a session that closed has an
// empty vial, so carried patients (j >= 1) and a kept vial (e >= 1) never
// meet, and a kept vial has passed at least one session end (g >= 1 exactly
// when e >= 1). The table holds those two kinds and refuses any other index.
struct ReferenceOpeningTable {
    Table3<double> carried;  // [t][d][j]: no kept vial (e = 0, g = 0)
    Table3<double> kept;     // [t][d][(e-1)*G + (g-1)]: nobody carried (j = 0), e = 1..V-1, g = 1..G
    std::int64_t keptDoses = 0;     // V-1 when G >= 1, else 0
    std::int64_t keptSessions = 0;  // G

    double& at(std::size_t t, std::size_t d, std::size_t j) { return carried.at(t, d, j); }
    const double& at(std::size_t t, std::size_t d, std::size_t j) const { return carried.at(t, d, j); }
    double& at(std::size_t t, std::size_t d, std::int64_t j, std::int64_t e, std::int64_t g);
    const double& at(std::size_t t, std::size_t d, std::int64_t j, std::int64_t e, std::int64_t g) const;
};

struct PolicyTables {
    // One block holding all the tables; declared first, so released last.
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

    // Opening tables.
    ReferenceOpeningTable expectedVaccinations;
    ReferenceOpeningTable expectedOpen;
    ReferenceOpeningTable greedyExpectedVaccinations;
    ReferenceOpeningTable greedyExpectedOpen;

    // Close threshold, [0..T+1][0..D].
    Table2<std::int32_t> optimalClose;
};

// Bytes of every table, saturating at the largest 64-bit value. Per row of
// (t, d), (T+2)(D+1) rows in all: 10 slot tables of N+2 doubles, 4 opening
// tables of (N-M+1) + (V-1)*G doubles, and one 32-bit threshold; each table
// starts on a cache line.
std::uint64_t policyTableBytes(const ModelParameters& params);

// Creates every table zero-filled: the sums of the induction start from these
// zeros, so a sweep runs once over freshly allocated tables.
void allocatePolicyTables(PolicyTables& policy, const ModelParameters& params);

}  // namespace vialpolicy
