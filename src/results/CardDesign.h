// The condensed wall card drawn to follow the optimal policy closely at
// every session and stock it lists, not only from the full stock: each row
// (a band of sessions) has stock bands of its own, cut where its close
// thresholds change, and each band one last slot near the optimal ones over
// it. The optimal threshold mostly rises with the stock left, so a few
// bands a row follow it; the bands of sessions are cut where the rows change.
//
// A design names how a card is drawn: how many rows, how many slots a row
// may give (its words name each one), where the sessions are cut, and how
// the states inside a band are weighed when its slot is chosen. The report
// draws the cards of several designs, evaluates each as a banded rule at
// every state (RuleEvaluation.h) and prints the one that keeps closest to
// the optimal policy everywhere (CardLoss.h).
#pragma once

#include <cstdint>
#include <vector>

#include "policy/ResultTables.h"
#include "results/ThresholdCard.h"

namespace vialpolicy {

enum class SessionCut {
    evenly,       // the same number of sessions in each band
    whereRowsChange  // bands narrow where the rows of thresholds change fast
};

enum class StateWeight {
    even,     // every session and stock alike
    byBound   // each state by the inverse of its loss bound: small expectations count more
};

struct CardDesign {
    std::int32_t rows;
    std::int32_t slotsPerRow;
    SessionCut cut;
    StateWeight weight;
};

// The designs the report tries, the fewest slots a row first.
std::vector<CardDesign> cardDesigns();

// The card of a design for T sessions, stocks 1..D (the card's largest
// stock) and slots M..N, row by row from the first session, each row its
// bands from 1 vial up. Above `openAbove` vials (cardOpenAbove) every row
// gives N, in a band of its own, so that the headline's words hold for
// every cell. Each band holds the smallest and largest optimal threshold
// over it, and its slot the rounded weighted mean of them.
std::vector<std::vector<ThresholdBand>> designedCard(const ResultTables& results, std::int32_t T, std::int32_t D,
                                                     std::int32_t M, std::int32_t N, std::int32_t openAbove,
                                                     const CardDesign& design);

}  // namespace vialpolicy
