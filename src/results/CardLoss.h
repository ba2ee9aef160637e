// What following the wall card costs against the optimal policy, at every
// state the card lists: each session (calendar order) with each stock from
// 1 vial to the card's largest, nobody carried over. The card's value at a
// state is its exact evaluation as a banded rule (RuleEvaluation.h), the
// optimal one the induction's own; the loss is their difference. A state is
// within the bound when the loss is at most 2% of the optimal expectation
// there, or 1 vaccination if that is more.
#pragma once

#include <cstdint>
#include <vector>

#include "model/DenseTable.h"
#include "policy/ResultTables.h"

namespace vialpolicy {

struct ThresholdBand;

// The loss allowed at a state whose optimal expectation is `optimal`.
double cardLossBound(double optimal);

struct CardLoss {
    double worstLoss = 0.0;           // the largest loss over the states
    std::int32_t worstSession = 0;    // where it is: session (calendar order) and stock
    std::int32_t worstStock = 0;
    double worstOptimal = 0.0;        // the optimal expectation there
    double worstShare = 0.0;          // the largest loss over the optimal expectation
    std::int32_t shareSession = 0;
    std::int32_t shareStock = 0;
    double startLoss = 0.0;           // from the planned start: session 1 with the stock it starts with
    std::int64_t states = 0;          // the states listed
    std::int64_t beyond = 0;          // the states whose loss is beyond the bound
    std::int64_t markedStates = 0;    // the states of the cells marked (each with a state beyond)
};

// The loss gathered state by state, in any order: startCardLoss with the
// card's cells (or none), tallyCardState for every state listed (session
// in calendar order, stock, the optimal expectation and the card's there),
// then finishCardLoss, which marks the cells given to start with. Ties of
// the worst loss or share go to the earliest session, then the smallest
// stock.
struct CardLossTally {
    CardLoss loss;
    std::int32_t T = 0;
    std::int32_t startStock = 0;
    const std::vector<std::vector<ThresholdBand>>* rows = nullptr;
    std::vector<std::int32_t> rowEnds;       // each row's last session
    std::vector<std::vector<bool>> beyond;   // [row][band]: a state beyond the bound
};

CardLossTally startCardLoss(const std::vector<std::vector<ThresholdBand>>* rows, std::int32_t T,
                            std::int32_t startStock);
void tallyCardState(CardLossTally& tally, std::int32_t session, std::int32_t d, double optimal, double followed);
CardLoss finishCardLoss(CardLossTally& tally, std::vector<std::vector<ThresholdBand>>* rows);

// The loss of a card whose expected vaccinations at the opening of every
// session t (sessions to go) and stock d are card[t][d], over T sessions and
// stocks 1..D, against results.expectedVaccinations, the planned start at
// session 1 with startStock vials. With rows, the card's
// cells: each cell that holds a state beyond the bound is marked
// (beyondBound) and its states counted in markedStates.
CardLoss measureCardLoss(const ResultTables& results, const Table2<double>& card, std::int32_t T, std::int32_t D,
                         std::int32_t startStock, std::vector<std::vector<ThresholdBand>>* rows = nullptr);

}  // namespace vialpolicy
