// The loss of a wall card against the optimal policy at every state it
// lists, from hand-made tables: the worst loss and where, the worst share,
// the start's, the states beyond 2% (or 1 vaccination), and the cells marked;
// and the headline's words, one rule only where every cell gives it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "results/CardLoss.h"
#include "results/ThresholdCard.h"

namespace vialpolicy {
namespace {

TEST(CardLoss, TheWorstLossTheShareAndTheCellsBeyondTheBound) {
    // Two sessions (t = 2 the first), three stocks.
    ResultTables results;
    allocateResultTables(results, [] {
        ModelParameters p{};
        p.Nses = 2;
        p.IInv = 3;
        return p;
    }());
    Table2<double> card;
    allocateTable(card, 4, 4);
    const double optimal[3][4] = {{0, 0, 0, 0}, {0, 10, 20, 30}, {0, 100, 200, 300}};
    const double followed[3][4] = {{0, 0, 0, 0}, {0, 8.5, 20, 30}, {0, 99.5, 190, 299}};
    for (std::size_t t = 1; t <= 2; ++t) {
        for (std::size_t d = 1; d <= 3; ++d) {
            results.expectedVaccinations.at(t, d) = optimal[t][d];
            card.at(t, d) = followed[t][d];
        }
    }
    // Session 1 (t = 2): stocks 1-2 in one cell, 3 in another; session 2 (t = 1) one cell.
    std::vector<std::vector<ThresholdBand>> rows{{{1, 1, 1, 2, 4, 5, 4}, {1, 1, 3, 3, 6, 6, 6}},
                                                 {{2, 2, 1, 3, 6, 6, 6}}};
    const CardLoss loss = measureCardLoss(results, card, 2, 3, 3, &rows);
    EXPECT_EQ(loss.states, 6);
    EXPECT_EQ(loss.worstLoss, 10.0);  // session 1 with 2 vials: 190 against 200 (5%, beyond 4)
    EXPECT_EQ(loss.worstSession, 1);
    EXPECT_EQ(loss.worstStock, 2);
    EXPECT_EQ(loss.worstOptimal, 200.0);
    EXPECT_EQ(loss.worstShare, 0.15);  // session 2 with 1 vial: 1.5 of 10, beyond the 1 vaccination
    EXPECT_EQ(loss.shareSession, 2);
    EXPECT_EQ(loss.shareStock, 1);
    EXPECT_EQ(loss.startLoss, 1.0);  // session 1 with 3 vials, within 2% of 300
    EXPECT_EQ(loss.beyond, 2);
    EXPECT_TRUE(rows[0][0].beyondBound);
    EXPECT_FALSE(rows[0][1].beyondBound);
    EXPECT_TRUE(rows[1][0].beyondBound);
    EXPECT_EQ(loss.markedStates, 2 + 3);
}

TEST(CardLoss, TheBoundIsTwoPercentOrOneVaccination) {
    EXPECT_EQ(cardLossBound(0.0), 1.0);
    EXPECT_EQ(cardLossBound(50.0), 1.0);
    EXPECT_EQ(cardLossBound(100.0), 2.0);
}

TEST(CardHeadline, OneRuleOnlyWhereEveryCellGivesIt) {
    const auto slot = [](std::int32_t c) { return "slot " + std::to_string(c); };
    EXPECT_EQ(cardHeadlineText(0, 150, 96, std::nullopt, slot),
              "In every session, with any stock: open a new vial for every late patient.");
    EXPECT_EQ(cardHeadlineText(150, 150, 96, 40, slot),
              "In every session, with any stock: stop opening new vials after slot 40.");
    EXPECT_EQ(cardHeadlineText(40, 150, 96, std::nullopt, slot),
              "With more than 40 vials left, open a new vial for every late patient in every session; with 40 or "
              "fewer, stop opening new vials after the slot the card gives for the session and the vials left.");
    EXPECT_EQ(cardHeadlineText(150, 150, 96, std::nullopt, slot),
              "The last slot to open a new vial depends on the session and the vials left, as the card gives it.");
}

}  // namespace
}  // namespace vialpolicy
