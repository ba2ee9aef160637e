#include "policy/reference/CloseThreshold.h"

#include <algorithm>
#include <cstdint>

#include "policy/reference/Delivery.h"

namespace vialpolicy {

void extractCloseThreshold(const ModelParameters& params, PolicyTables& policy) {
    // The optimal value equals the open value exactly where opening is chosen
    // (and at the opening slots, where both are 0). Slots ascend, so the last
    // such slot wins.
    for (std::int32_t t = 1; t <= params.Nses; ++t) {
        for (std::int64_t d = 1; d <= std::max<std::int64_t>(storageLimit(params), params.IInv); ++d) {
            for (std::int32_t n = 1; n <= params.Timeslot; ++n) {
                if (policy.slotValue.at(t, d, n) == policy.openValue.at(t, d, n)) {
                    policy.optimalClose.at(t, d) = n;
                }
            }
        }
    }
}

}  // namespace vialpolicy
