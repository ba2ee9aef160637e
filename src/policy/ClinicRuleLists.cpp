/*
 * Builds the rule values that ruleOpens evaluates, the combined list being joined from the two
 * single-kind lists.
 */
#include "policy/ClinicRuleLists.h"

namespace vialpolicy {

ClinicRule lastOpeningSlotRule(std::int32_t c) {
    ClinicRule rule;
    rule.kind = ClinicRule::Kind::lastOpeningSlot;
    rule.lastSlot = c;
    return rule;
}

ClinicRule minimumUseRule(double f) {
    ClinicRule rule;
    rule.kind = ClinicRule::Kind::minimumUse;
    // lastSlot keeps its default 0, which ruleOpens does not read for this kind.
    rule.fraction = f;
    return rule;
}

std::vector<ClinicRule> lastOpeningSlotRules(const ModelParameters& params) {
    std::vector<ClinicRule> rules;
    // With M = 3 and N = 5, c runs 3, 4, 5: c = M opens no vial at later slots, which start at M +
    // 1.
    for (std::int32_t c = params.hhat; c <= params.Timeslot; ++c) {
        rules.push_back(lastOpeningSlotRule(c));
    }
    return rules;
}

std::vector<ClinicRule> minimumUseRules(std::span<const double> fractions) {
    std::vector<ClinicRule> rules;
    for (const double f : fractions) {
        rules.push_back(minimumUseRule(f));
    }
    return rules;
}

std::vector<ClinicRule> clinicRules(const ModelParameters& params, std::span<const double> fractions) {
    std::vector<ClinicRule> rules = lastOpeningSlotRules(params);
    const std::vector<ClinicRule> minimumUses = minimumUseRules(fractions);
    // Appended at the end, so fraction i (from 0) lands at index N - M + 1 + i when N >= M.
    rules.insert(rules.end(), minimumUses.begin(), minimumUses.end());
    return rules;
}

}  // namespace vialpolicy
