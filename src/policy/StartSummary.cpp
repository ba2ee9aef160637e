#include "policy/StartSummary.h"

#include "policy/VialStock.h"

namespace vialpolicy {

PolicySummary summarisePolicy(double vaccinations, double vialsOpened, std::int32_t VSize) {
    PolicySummary summary;
    summary.vaccinations = vaccinations;
    summary.vialsOpened = vialsOpened;
    summary.dosesOpened = static_cast<double>(VSize) * vialsOpened;
    summary.dosesWasted = summary.dosesOpened - vaccinations;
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
    summary.optimal = summarisePolicy(results.expectedVaccinations.at(T, D), results.expectedOpen.at(T, D),
                                      params.VSize);
    summary.greedy = summarisePolicy(results.greedyExpectedVaccinations.at(T, D),
                                     results.greedyExpectedOpen.at(T, D), params.VSize);
    return summary;
}

}  // namespace vialpolicy
