/*
 * Sizes and creates the full policy tables, indexed by session, vial count and either slot or
 * carried count. Both functions take their dimensions from extentsOf, but the byte count states
 * the number of tables as plain factors, so adding or removing a table means changing both
 * functions.
 */
#include "policy/PolicyTables.h"

#include "model/SaturatingSize.h"

namespace vialpolicy {

namespace {

struct Extents {
    std::uint64_t sessions;  // t = 0..T+1
    std::uint64_t vials;     // d = 0..D
    std::uint64_t slots;     // n = 0..N+1
    std::uint64_t carried;   // j = 0..N-M
};

// Widened before the additions, so these cannot overflow a narrower type. Timeslot must not be
// below hhat: a negative difference would wrap to a huge count.
Extents extentsOf(const ModelParameters& params) {
    return {static_cast<std::uint64_t>(params.Nses) + 2, static_cast<std::uint64_t>(params.IInv) + 1,
            static_cast<std::uint64_t>(params.Timeslot) + 2,
            static_cast<std::uint64_t>(params.Timeslot - params.hhat) + 1};
}

template <typename Table>
void allocate3(Table& table, const Extents& e, std::uint64_t last) {
    allocateTable(table, e.sessions, e.vials, last);
}

}  // namespace

std::uint64_t policyTableBytes(const ModelParameters& params) {
    const Extents e = extentsOf(params);
    const std::uint64_t rows = saturatingMultiply(e.sessions, e.vials);
    // Ten tables run over slots and four over carried counts. With Nses = 2, IInv = 3, Timeslot =
    // 5 and hhat = 2 there are 16 rows, so 16*7*10 + 16*4*4 = 1376 doubles.
    std::uint64_t doubles = saturatingMultiply(saturatingMultiply(rows, e.slots), 10);
    doubles = saturatingAdd(doubles, saturatingMultiply(saturatingMultiply(rows, e.carried), 4));
    // The rows term is optimalClose, one 32-bit entry per (t, d).
    return saturatingAdd(saturatingMultiply(doubles, sizeof(double)), saturatingMultiply(rows, sizeof(std::int32_t)));
}

void allocatePolicyTables(PolicyTables& policy, const ModelParameters& params) {
    const Extents e = extentsOf(params);
    for (Table3<double>* table :
         {&policy.slotValue, &policy.openValue, &policy.closeValue, &policy.slotOpened, &policy.openOpened,
          &policy.closeOpened, &policy.greedySlotValue, &policy.greedyOpenValue, &policy.greedySlotOpened,
          &policy.greedyOpenOpened}) {
        allocate3(*table, e, e.slots);
    }
    for (Table3<double>* table : {&policy.expectedVaccinations, &policy.expectedOpen,
                                  &policy.greedyExpectedVaccinations, &policy.greedyExpectedOpen}) {
        allocate3(*table, e, e.carried);
    }
    allocateTable(policy.optimalClose, e.sessions, e.vials);
}

}  // namespace vialpolicy
