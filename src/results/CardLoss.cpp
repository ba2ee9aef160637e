#include "results/CardLoss.h"

#include <algorithm>

#include "results/ThresholdCard.h"

namespace vialpolicy {

double cardLossBound(double optimal) { return std::max(0.02 * optimal, 1.0); }

CardLoss measureCardLoss(const ResultTables& results, const Table2<double>& card, std::int32_t T, std::int32_t D,
                         std::vector<std::vector<ThresholdBand>>* rows) {
    CardLoss loss;
    if (T < 1 || D < 1) {
        return loss;
    }
    const auto at = [](std::int32_t i) { return static_cast<std::size_t>(i); };
    const auto beyondAt = [&](std::int32_t session, std::int32_t d) {
        const std::int32_t t = T - session + 1;
        const double optimal = results.expectedVaccinations.at(at(t), at(d));
        return optimal - card.at(at(t), at(d)) > cardLossBound(optimal);
    };
    for (std::int32_t session = 1; session <= T; ++session) {
        const std::int32_t t = T - session + 1;
        for (std::int32_t d = 1; d <= D; ++d) {
            const double optimal = results.expectedVaccinations.at(at(t), at(d));
            const double lost = optimal - card.at(at(t), at(d));
            ++loss.states;
            if (lost > loss.worstLoss) {
                loss.worstLoss = lost;
                loss.worstSession = session;
                loss.worstStock = d;
                loss.worstOptimal = optimal;
            }
            if (optimal > 0.0 && lost / optimal > loss.worstShare) {
                loss.worstShare = lost / optimal;
                loss.shareSession = session;
                loss.shareStock = d;
            }
            if (beyondAt(session, d)) {
                ++loss.beyond;
            }
        }
    }
    loss.startLoss = results.expectedVaccinations.at(at(T), at(D)) - card.at(at(T), at(D));
    if (rows != nullptr) {
        for (std::vector<ThresholdBand>& row : *rows) {
            for (ThresholdBand& band : row) {
                band.beyondBound = false;
                for (std::int32_t session = band.sessionFrom; !band.beyondBound && session <= band.sessionTo; ++session) {
                    for (std::int32_t d = band.vialsFrom; !band.beyondBound && d <= band.vialsTo; ++d) {
                        band.beyondBound = beyondAt(session, d);
                    }
                }
                if (band.beyondBound) {
                    loss.markedStates += static_cast<std::int64_t>(band.sessionTo - band.sessionFrom + 1) *
                                         (band.vialsTo - band.vialsFrom + 1);
                }
            }
        }
    }
    return loss;
}

}  // namespace vialpolicy
