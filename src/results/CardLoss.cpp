/*
 * Compares two expectations state by state and keeps the largest absolute and relative losses, the
 * loss at the planned start and the count of states beyond the bound. A tally is started with the
 * card's cells, fed one state at a time and then finished. It holds only a pointer to the cells,
 * which it reads while tallying and marks at the finish, so they must stay alive and keep their
 * shape in between.
 */
#include "results/CardLoss.h"

#include <algorithm>

#include "results/ThresholdCard.h"

namespace vialpolicy {

// The two limits meet at an expectation of 50: at 30 the bound is 1, at 200 it is 4.
double cardLossBound(double optimal) { return std::max(0.02 * optimal, 1.0); }

namespace {

// Whether session a with stock da comes before session b with stock db:
// ties of the loss go to the earlier session, then the smaller stock,
// whatever order the states are told in.
bool before(std::int32_t a, std::int32_t da, std::int32_t b, std::int32_t db) {
    return a != b ? a < b : da < db;
}

}  // namespace

CardLossTally startCardLoss(const std::vector<std::vector<ThresholdBand>>* rows, std::int32_t T,
                            std::int32_t startStock) {
    CardLossTally tally;
    tally.T = T;
    tally.startStock = startStock;
    tally.rows = rows;
    if (rows != nullptr) {
        // Every row needs at least one band, since its end is read from the first. The ends must
        // ascend, because tallyCardState searches them by bisection.
        for (const std::vector<ThresholdBand>& row : *rows) {
            tally.rowEnds.push_back(row.front().sessionTo);
            tally.beyond.emplace_back(row.size(), false);
        }
    }
    return tally;
}

void tallyCardState(CardLossTally& tally, std::int32_t session, std::int32_t d, double optimal, double followed) {
    CardLoss& loss = tally.loss;
    const double lost = optimal - followed;
    ++loss.states;
    // A loss of 0 or less is no worst loss: the worst stays 0, at no state.
    const bool worse = lost > loss.worstLoss ||
                       (lost == loss.worstLoss && loss.worstSession != 0 &&
                        before(session, d, loss.worstSession, loss.worstStock));
    if (worse && lost > 0.0) {
        loss.worstLoss = lost;
        loss.worstSession = session;
        loss.worstStock = d;
        loss.worstOptimal = optimal;
    }
    // An optimal expectation of 0 gives a share of 0, which avoids a division by zero and is not
    // recorded as a worst share.
    const double share = optimal > 0.0 ? lost / optimal : 0.0;
    const bool worseShare = share > loss.worstShare ||
                            (share == loss.worstShare && loss.shareSession != 0 &&
                             before(session, d, loss.shareSession, loss.shareStock));
    if (worseShare && share > 0.0) {
        loss.worstShare = share;
        loss.shareSession = session;
        loss.shareStock = d;
    }
    if (session == 1 && d == tally.startStock) {
        loss.startLoss = lost;
    }
    // A loss exactly equal to the bound is still within it.
    if (lost > cardLossBound(optimal)) {
        ++loss.beyond;
        if (tally.rows != nullptr) {
            // The row of the session, then the band of the stock in it.
            const std::size_t r = static_cast<std::size_t>(
                std::lower_bound(tally.rowEnds.begin(), tally.rowEnds.end(), session) - tally.rowEnds.begin());
            // The search finds the first row that ends at or after the session: with ends 4, 9 and
            // 12, session 5 falls in row 1, counted from 0. A session past the last end is put in
            // the last row.
            const std::vector<ThresholdBand>& row = (*tally.rows)[std::min(r, tally.rowEnds.size() - 1)];
            std::size_t band = 0;
            // Stops at the first band that reaches d; a stock above every band counts in the last
            // one.
            while (band + 1 < row.size() && row[band].vialsTo < d) {
                ++band;
            }
            tally.beyond[std::min(r, tally.rowEnds.size() - 1)][band] = true;
        }
    }
}

CardLoss finishCardLoss(CardLossTally& tally, std::vector<std::vector<ThresholdBand>>* rows) {
    CardLoss loss = tally.loss;
    // The flags are indexed by row and band of the cells the tally started with, so no other cells
    // are marked from them.
    if (rows != nullptr && tally.rows == rows) {
        for (std::size_t r = 0; r < rows->size(); ++r) {
            for (std::size_t i = 0; i < (*rows)[r].size(); ++i) {
                ThresholdBand& band = (*rows)[r][i];
                band.beyondBound = tally.beyond[r][i];
                if (band.beyondBound) {
                    // The whole cell counts, not only its states beyond the bound: sessions 5 to 8
                    // with 3 to 10 vials add 4 * 8 = 32. The cast comes before the product so that
                    // it is taken in 64 bits.
                    loss.markedStates += static_cast<std::int64_t>(band.sessionTo - band.sessionFrom + 1) *
                                         (band.vialsTo - band.vialsFrom + 1);
                }
            }
        }
    }
    return loss;
}

CardLoss measureCardLoss(const ResultTables& results, const Table2<double>& card, std::int32_t T, std::int32_t D,
                         std::int32_t startStock, std::vector<std::vector<ThresholdBand>>* rows) {
    CardLossTally tally = startCardLoss(rows, T, startStock);
    const auto at = [](std::int32_t i) { return static_cast<std::size_t>(i); };
    for (std::int32_t session = 1; session <= T; ++session) {
        // The tables are indexed by sessions to go, so session 1 reads row T and session T reads
        // row 1.
        const std::int32_t t = T - session + 1;
        for (std::int32_t d = 1; d <= D; ++d) {
            tallyCardState(tally, session, d, results.expectedVaccinations.at(at(t), at(d)), card.at(at(t), at(d)));
        }
    }
    return finishCardLoss(tally, rows);
}

}  // namespace vialpolicy
