#include "policy/reference/PolicyTables.h"

#include "policy/reference/Delivery.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>

#include "model/SaturatingSize.h"

namespace vialpolicy {

namespace {

struct Extents {
    std::uint64_t sessions;  // t = 0..T+1
    std::uint64_t vials;     // d = 0..D
    std::uint64_t slots;     // n = 0..N+1
    std::uint64_t carried;   // j = 0..N-M
    std::uint64_t keptDoses;     // e = 1..V-1, when a vial can be kept
    std::uint64_t keptSessions;  // g = 1..G
};

// G = min(K, T): a vial passes at most T session ends. One opened in the
// first session has passed T-1 of them when the last session opens; its T-th
// is the end of the horizon, where its doses are lost: entries of g = T lie
// in row t = 0 and hold zeros. A K above T therefore keeps nothing more.
Extents extentsOf(const ModelParameters& params) {
    const std::uint64_t G = static_cast<std::uint64_t>(std::min(params.keepOpen, params.Nses));
    return {static_cast<std::uint64_t>(params.Nses) + 2,
            static_cast<std::uint64_t>(std::max<std::int64_t>(storageLimit(params), params.IInv)) + 1,
            static_cast<std::uint64_t>(params.Timeslot) + 2,
            static_cast<std::uint64_t>(params.Timeslot - params.hhat) + 1,
            G >= 1 ? static_cast<std::uint64_t>(params.VSize) - 1 : 0,
            G};
}

constexpr std::uint64_t tableCount = 19;  // 10 slot tables, 4 opening tables of two parts, optimalClose

template <typename Table>
void allocate3(Table& table, const Extents& e, std::uint64_t last, TableArena* arena) {
    allocateTable(table, e.sessions, e.vials, last, arena);
}

[[noreturn]] void refuse(std::int64_t j, std::int64_t e, std::int64_t g) {
    throw std::out_of_range("no opening state j=" + std::to_string(j) + " e=" + std::to_string(e) +
                            " g=" + std::to_string(g));
}

}  // namespace

double& ReferenceOpeningTable::at(std::size_t t, std::size_t d, std::int64_t j, std::int64_t e, std::int64_t g) {
    if (e == 0 && g == 0) {
        return carried.at(t, d, static_cast<std::size_t>(j));
    }
    if (j != 0 || e < 1 || e > keptDoses || g < 1 || g > keptSessions) {
        refuse(j, e, g);
    }
    return kept.at(t, d, static_cast<std::size_t>((e - 1) * keptSessions + (g - 1)));
}

const double& ReferenceOpeningTable::at(std::size_t t, std::size_t d, std::int64_t j, std::int64_t e,
                                std::int64_t g) const {
    return const_cast<ReferenceOpeningTable&>(*this).at(t, d, j, e, g);
}

std::uint64_t policyTableBytes(const ModelParameters& params) {
    const Extents e = extentsOf(params);
    const std::uint64_t rows = saturatingMultiply(e.sessions, e.vials);
    const std::uint64_t openingRow = saturatingAdd(e.carried, saturatingMultiply(e.keptDoses, e.keptSessions));
    std::uint64_t doubles = saturatingMultiply(saturatingMultiply(rows, e.slots), 10);
    doubles = saturatingAdd(doubles, saturatingMultiply(saturatingMultiply(rows, openingRow), 4));
    const std::uint64_t bytes =
        saturatingAdd(saturatingMultiply(doubles, sizeof(double)), saturatingMultiply(rows, sizeof(std::int32_t)));
    // Each table starts on a cache line of the shared block.
    return saturatingAdd(bytes, tableCount * arenaAlignment);
}

void allocatePolicyTables(PolicyTables& policy, const ModelParameters& params) {
    const Extents e = extentsOf(params);
    const std::uint64_t bytes = policyTableBytes(params);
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
    for (ReferenceOpeningTable* table : {&policy.expectedVaccinations, &policy.expectedOpen,
                                &policy.greedyExpectedVaccinations, &policy.greedyExpectedOpen}) {
        allocate3(table->carried, e, e.carried, arena);
        allocate3(table->kept, e, e.keptDoses * e.keptSessions, arena);
        table->keptDoses = static_cast<std::int64_t>(e.keptDoses);
        table->keptSessions = static_cast<std::int64_t>(e.keptSessions);
    }
    allocateTable(policy.optimalClose, e.sessions, e.vials, arena);
}

}  // namespace vialpolicy
