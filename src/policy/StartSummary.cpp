#include "policy/StartSummary.h"

#include "policy/LastSlotSearch.h"
#include "policy/VialStock.h"

namespace vialpolicy {

double expectationRoundingSlack(const ModelParameters& params) {
    const double allowance = roundingAllowance(params);
    return allowance > 1.0 ? allowance - 1.0 : 0.0;
}

double atLeastZeroWithinRounding(double difference, double size, double slack) {
    return difference < 0.0 && -difference <= slack * size ? 0.0 : difference;
}

PolicySummary summarisePolicy(double vaccinations, double vialsOpened, const ModelParameters& params) {
    return summarisePolicy(vaccinations, vialsOpened, params.VSize, expectationRoundingSlack(params));
}

PolicySummary summarisePolicy(double vaccinations, double vialsOpened, std::int32_t VSize, double roundingSlack) {
    PolicySummary summary;
    summary.vaccinations = vaccinations;
    summary.vialsOpened = vialsOpened;
    summary.roundingSlack = roundingSlack;
    summary.dosesOpened = static_cast<double>(VSize) * vialsOpened;
    // Every dose given comes from a vial opened, so fewer doses opened than
    // given is the two expectations' rounding, where it is within it.
    summary.dosesWasted = atLeastZeroWithinRounding(summary.dosesOpened - vaccinations,
                                                    summary.dosesOpened + vaccinations, roundingSlack);
    // With no vial ever opened nothing is wasted and no rate per vial exists;
    // both read as 0 rather than as the quotient of two zeros.
    summary.anyOpened = vialsOpened > 0.0;
    if (summary.anyOpened) {
        summary.wastageRate = summary.dosesWasted / summary.dosesOpened;
        summary.vaccinationsPerVial = vaccinations / vialsOpened;
    }
    return summary;
}

StartSummary summariseStart(const ModelParameters& params, const ResultTables& results) {
    const std::int32_t T = params.Nses;
    const VialStock stock = vialStockOf(params);
    const std::int32_t D = stock.startVials;  // the first session's opening
    StartSummary summary;
    if (T < 1 || (D < 1 && !stock.deliversDuringHorizon())) {
        return summary;  // no session, or no vial ever: nothing is opened or given
    }
    summary.optimal = summarisePolicy(results.expectedVaccinations.at(T, D), results.expectedOpen.at(T, D), params);
    summary.greedy = summarisePolicy(results.greedyExpectedVaccinations.at(T, D),
                                     results.greedyExpectedOpen.at(T, D), params);
    return summary;
}

}  // namespace vialpolicy
