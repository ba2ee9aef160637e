#include <gtest/gtest.h>

#include <string>

#include "policy/ModelEvaluation.h"
#include "policy/StartSummary.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;
using testing::describe;

TEST(StartSummary, FiguresOfOnePolicyByHand) {
    // 8 patients from 1 vial of 10 doses: 2 doses lost, a fifth of those opened.
    const PolicySummary a = summarisePolicy(8.0, 1.0, 10);
    EXPECT_EQ(a.dosesOpened, 10.0);
    EXPECT_EQ(a.dosesWasted, 2.0);
    EXPECT_EQ(a.wastageRate, 0.2);
    EXPECT_EQ(a.vaccinationsPerVial, 8.0);
    EXPECT_TRUE(a.anyOpened);

    // 15 from 2.5 vials of 6 doses: 15 opened, none lost.
    const PolicySummary b = summarisePolicy(15.0, 2.5, 6);
    EXPECT_EQ(b.dosesOpened, 15.0);
    EXPECT_EQ(b.dosesWasted, 0.0);
    EXPECT_EQ(b.wastageRate, 0.0);
    EXPECT_EQ(b.vaccinationsPerVial, 6.0);
}

TEST(StartSummary, NoVialOpenedGivesZerosNotQuotientsOfZero) {
    const PolicySummary none = summarisePolicy(0.0, 0.0, 10);
    EXPECT_FALSE(none.anyOpened);
    EXPECT_EQ(none.dosesOpened, 0.0);
    EXPECT_EQ(none.dosesWasted, 0.0);
    EXPECT_EQ(none.wastageRate, 0.0);
    EXPECT_EQ(none.vaccinationsPerVial, 0.0);
}

// The clinic of the hand-worked tie (two sessions of two slots, p = 1/2, one
// vial of 2 doses): 5/4 vaccinations for both policies, 7/8 vials opened by
// the optimal one and 15/16 by the greedy one.
TEST(StartSummary, ReadsTheFirstSessionWithTheFullStock) {
    ModelEvaluation evaluation;
    const ModelParameters params = commandLine(2, 2.0, 1, 2, 2, 0);
    ASSERT_TRUE(evaluatePolicies(evaluation, params));
    const StartSummary s = summariseStart(params, evaluation.results);
    EXPECT_EQ(s.optimal.vaccinations, 1.25);
    EXPECT_EQ(s.optimal.vialsOpened, 0.875);
    EXPECT_EQ(s.optimal.dosesOpened, 1.75);
    EXPECT_EQ(s.optimal.dosesWasted, 0.5);
    EXPECT_DOUBLE_EQ(s.optimal.wastageRate, 2.0 / 7.0);
    EXPECT_DOUBLE_EQ(s.optimal.vaccinationsPerVial, 10.0 / 7.0);
    EXPECT_EQ(s.greedy.vaccinations, 1.25);
    EXPECT_EQ(s.greedy.vialsOpened, 0.9375);
    EXPECT_EQ(s.greedy.dosesWasted, 0.625);
    EXPECT_DOUBLE_EQ(s.greedy.wastageRate, 1.0 / 3.0);
}

TEST(StartSummary, NoSessionNoVialOrNoDemandOpensNothing) {
    for (const ModelParameters& params :
         {commandLine(2, 0.0, 2, 3, 4, 0), commandLine(0, 0.0, 3, 2, 4, 1), commandLine(3, 4.0, 0, 2, 4, 1)}) {
        SCOPED_TRACE(describe(params));
        ModelEvaluation evaluation;
        ASSERT_TRUE(evaluatePolicies(evaluation, params));
        const StartSummary s = summariseStart(params, evaluation.results);
        EXPECT_EQ(s.optimal.vaccinations, 0.0);
        EXPECT_FALSE(s.optimal.anyOpened);
        EXPECT_FALSE(s.greedy.anyOpened);
        EXPECT_EQ(s.greedy.wastageRate, 0.0);
    }
}

}  // namespace
}  // namespace vialpolicy
