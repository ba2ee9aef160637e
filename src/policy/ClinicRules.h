// Rules a clinic's staff can follow in place of the optimal policy's table:
// at a later slot, when the patient there finds no opened dose left, the rule
// alone says whether a new vial is opened (if one is left) or the clinic
// closes for the rest of the session. The opening of a session is the same
// under every rule.
#pragma once

#include <cstdint>

#include "model/ModelParameters.h"

namespace vialpolicy {

struct ClinicRule {
    enum class Kind {
        lastOpeningSlot,  // open when n <= lastSlot, else close
        minimumUse        // open only if the vial would be used to at least a fraction of its doses
    };
    Kind kind = Kind::lastOpeningSlot;
    std::int32_t lastSlot = 0;  // c, for lastOpeningSlot: M..N (N is the greedy policy)
    double fraction = 0.0;      // f, for minimumUse: 0 is the greedy policy
};

// Whether the rule opens a vial for the patient at later slot n of a session
// whose later slots each hold a patient with probability p. The minimum-use
// rule counts that patient and the later slots' expected arrivals:
// 1 + (N - n) * p >= f * V.
inline bool ruleOpens(const ClinicRule& rule, std::int32_t n, double p, const ModelParameters& params) {
    if (rule.kind == ClinicRule::Kind::lastOpeningSlot) {
        return n <= rule.lastSlot;
    }
    return 1.0 + static_cast<double>(params.Timeslot - n) * p >= rule.fraction * static_cast<double>(params.VSize);
}

}  // namespace vialpolicy
