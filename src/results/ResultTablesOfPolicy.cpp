/*
 * Reduces the policy tables of an evaluation to two-dimensional ones for an opening with nobody
 * carried over, by allocating five tables of one shape and filling them in a single pass.
 */
#include "results/ResultTablesOfPolicy.h"

#include <cstddef>

namespace vialpolicy {

ResultTables resultTablesOf(const PolicyTables& policy, const ModelParameters& params) {
    // Both ends are included, so three sessions give five values of t, 0 to 4.
    const std::size_t sessions = static_cast<std::size_t>(params.Nses) + 2;  // t = 0..T+1
    const std::size_t vials = static_cast<std::size_t>(params.IInv) + 1;     // d = 0..D
    ResultTables results;
    allocateTable(results.optimalClose, sessions, vials);
    allocateTable(results.expectedVaccinations, sessions, vials);
    allocateTable(results.expectedOpen, sessions, vials);
    allocateTable(results.greedyExpectedVaccinations, sessions, vials);
    allocateTable(results.greedyExpectedOpen, sessions, vials);
    for (std::size_t t = 0; t < sessions; ++t) {
        for (std::size_t d = 0; d < vials; ++d) {
            results.optimalClose.at(t, d) = policy.optimalClose.at(t, d);
            // The third index, j, is held at 0 here and below; optimalClose has no such index.
            results.expectedVaccinations.at(t, d) = policy.expectedVaccinations.at(t, d, 0);
            results.expectedOpen.at(t, d) = policy.expectedOpen.at(t, d, 0);
            results.greedyExpectedVaccinations.at(t, d) = policy.greedyExpectedVaccinations.at(t, d, 0);
            results.greedyExpectedOpen.at(t, d) = policy.greedyExpectedOpen.at(t, d, 0);
        }
    }
    return results;
}

}  // namespace vialpolicy
