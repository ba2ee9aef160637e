/*
 * Sizes and creates the full policy tables inside one shared block. policyTableBytes works out the
 * total first; allocatePolicyTables requests that block and then hands its arena to each table in
 * turn, so the sum and the allocations must cover the same tables with the same extents.
 */
#include "policy/reference/PolicyTables.h"

#include <new>

#include "model/SaturatingSize.h"

namespace vialpolicy {

namespace {

struct Extents {
    std::uint64_t sessions;  // t = 0..T+1
    std::uint64_t vials;     // d = 0..D
    std::uint64_t slots;     // n = 0..N+1
    std::uint64_t carried;   // j = 0..N-M
};

Extents extentsOf(const ModelParameters& params) {
    // Widening before adding keeps a large session or vial count from overflowing 32 bits.
    return {static_cast<std::uint64_t>(params.Nses) + 2, static_cast<std::uint64_t>(params.IInv) + 1,
            static_cast<std::uint64_t>(params.Timeslot) + 2,
            static_cast<std::uint64_t>(params.Timeslot - params.hhat) + 1};
}

// Ten slot tables, four opening tables and the close threshold; a new table must be counted here
// and in the sum below.
constexpr std::uint64_t tableCount = 15;

template <typename Table>
void allocate3(Table& table, const Extents& e, std::uint64_t last, TableArena* arena) {
    allocateTable(table, e.sessions, e.vials, last, arena);
}

}  // namespace

std::uint64_t policyTableBytes(const ModelParameters& params) {
    const Extents e = extentsOf(params);
    const std::uint64_t rows = saturatingMultiply(e.sessions, e.vials);
    // With T = 2, D = 3, N = 10 and M = 4 there are 16 rows, so 16 * 12 * 10 + 16 * 7 * 4 = 2368
    // doubles.
    std::uint64_t doubles = saturatingMultiply(saturatingMultiply(rows, e.slots), 10);
    doubles = saturatingAdd(doubles, saturatingMultiply(saturatingMultiply(rows, e.carried), 4));
    const std::uint64_t bytes =
        saturatingAdd(saturatingMultiply(doubles, sizeof(double)), saturatingMultiply(rows, sizeof(std::int32_t)));
    // Each table starts on a cache line of the shared block.
    return saturatingAdd(bytes, tableCount * arenaAlignment);
}

void allocatePolicyTables(PolicyTables& policy, const ModelParameters& params) {
    const Extents e = extentsOf(params);
    const std::uint64_t bytes = policyTableBytes(params);
    // Where size_t is narrower than 64 bits, the cast below would cut the size short and yield too
    // small a block.
    if (bytes > static_cast<std::uint64_t>(static_cast<std::size_t>(-1))) {
        throw std::bad_alloc();
    }
    policy.storage = createTableArena(static_cast<std::size_t>(bytes));
    if (policy.storage == nullptr) {
        throw std::bad_alloc();
    }
    TableArena* arena = policy.storage.get();
    for (Table3<double>* table :
         {&policy.slotValue, &policy.openValue, &policy.closeValue, &policy.slotOpened, &policy.openOpened,
          &policy.closeOpened, &policy.greedySlotValue, &policy.greedyOpenValue, &policy.greedySlotOpened,
          &policy.greedyOpenOpened}) {
        allocate3(*table, e, e.slots, arena);
    }
    for (Table3<double>* table : {&policy.expectedVaccinations, &policy.expectedOpen,
                                  &policy.greedyExpectedVaccinations, &policy.greedyExpectedOpen}) {
        allocate3(*table, e, e.carried, arena);
    }
    allocateTable(policy.optimalClose, e.sessions, e.vials, arena);
}

}  // namespace vialpolicy
