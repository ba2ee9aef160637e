// The check that refuses a run whose kernels double precision cannot hold.
// Small sessions: every distribution the induction reads is complete, and
// spoiling any entry it reads is found, while entries it never reads are
// left alone. Long sessions: the largest number of later slots that passes
// at every slot probability, and the refusal just beyond it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "model/KernelRange.h"
#include "run/ModelEvaluation.h"
#include "run/RunSetup.h"
#include "support/ModelRuns.h"

namespace vialpolicy {
namespace {

using testing::commandLine;

void computeAll(ModelEvaluation& evaluation, const ModelParameters& params) {
    prepareEvaluation(evaluation, params, EvaluationMethod::fast);
    ASSERT_TRUE(allocateEvaluation(evaluation, params, EvaluationMethod::fast));
    computeKernels(evaluation, params);
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Spoil {
    const char* name;
    bool found;  // whether the induction reads the entry, so the check must see it
    std::function<void(SessionKernels&)> apply;
};

TEST(KernelRange, FindsEverySpoiledEntryThatIsRead) {
    // Three sessions of 6 slots, 2 of them at the opening, vials of 3 doses:
    // p = 0.5, so carryCutoff[n] reaches N-n+2 only for the last slots.
    const ModelParameters params = commandLine(3, 9, 2, 3, 6, 2);
    ModelEvaluation clean;
    computeAll(clean, params);
    ASSERT_FALSE(findKernelRangeFault(clean.kernels, params));
    const SessionKernels& k = clean.kernels.kernelSets[0];
    ASSERT_EQ(k.carryCutoff[3], 5);  // tail of at least 4 of the 3 slots after slot 3 is 0
    ASSERT_EQ(clean.kernels.openingCarryCutoff[2], 6);

    const std::vector<Spoil> spoils{
        {"opening arrivals lose mass", true, [](SessionKernels& s) { s.openingArrivalsPmf[1] = 0.0; }},
        {"opening a vial at slot 3, served in the session", true,
         [](SessionKernels& s) { s.laterArrivalsPmf.at(3, 2) = inf; }},
        {"opening a vial at slot 3, runs dry at slot 6", true,
         [](SessionKernels& s) { s.vialExhaustProb.at(3, 6) = s.vialExhaustProb.at(3, 6) * 1.001; }},
        {"closing at the last slot", true, [](SessionKernels& s) { s.carryPmf.at(6, 1) = nan; }},
        {"closing at slot 3, lumped tail", true, [](SessionKernels& s) { s.carryPmf.at(3, 4) = 0.0; }},
        {"no dose left after the opening", true, [](SessionKernels& s) { s.leftoverArrivalsPmf[0] = 0.5; }},
        {"two doses left, the third later patient", true,
         [](SessionKernels& s) { s.leftoverExhaustProb.at(3, 5) = inf; }},
        {"returns among the carried patients", true, [](SessionKernels& s) { s.returnPmf.at(4, 0) = inf; }},
        {"a sum off by less than the tolerance", false,
         [](SessionKernels& s) { s.carryPmf.at(4, 1) = s.carryPmf.at(4, 1) + 1e-12; }},
        // Entries that no reader reaches.
        {"row of the opening slot in the close option", false, [](SessionKernels& s) { s.carryPmf.at(2, 1) = nan; }},
        {"counts beyond the carry cutoff", false, [](SessionKernels& s) { s.carryPmf.at(3, 6) = nan; }},
        {"opening a vial at an opening slot", false, [](SessionKernels& s) { s.laterArrivalsPmf.at(2, 1) = inf; }},
        {"returns among more than the later slots", false, [](SessionKernels& s) { s.returnPmf.at(5, 0) = inf; }},
    };
    for (const Spoil& spoil : spoils) {
        SCOPED_TRACE(spoil.name);
        KernelTables spoiled = clean.kernels;
        spoil.apply(spoiled.kernelSets[0]);
        const std::optional<KernelRangeFault> found = findKernelRangeFault(spoiled, params);
        const std::string fault = found ? describeKernelRangeFault(*found, "vialpolicy") : "";
        EXPECT_EQ(found.has_value(), spoil.found) << fault;
        if (spoil.found) {
            EXPECT_NE(fault.find("beyond the range that double precision can evaluate"), std::string::npos) << fault;
            EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
        }
    }

    // Without vials nothing is evaluated, so nothing needs to be in range.
    ModelParameters noVials = params;
    noVials.IInv = 0;
    KernelTables spoiled = clean.kernels;
    spoiled.kernelSets[0].carryPmf.at(6, 1) = nan;
    EXPECT_FALSE(findKernelRangeFault(spoiled, noVials));
}

struct LongSession {
    ModelParameters params;
    bool refused;
    std::string slotsNamed;  // how the refusal names the slot count
};

// The running products of the kernels pass the largest double, or their
// powers underflow, once a session has more than 1020 later slots: with no
// demand at all (p = 0) the binomial coefficients C(N-n, i) alone, multiplied
// before they are divided, overflow from 1021 later slots on. Demand makes
// it no worse, and at p = 0.5, where the powers are smallest, 1020 still pass.
TEST(KernelRange, LongestSessionsDoublePrecisionCanEvaluate) {
    const std::vector<LongSession> sessions{
        {commandLine(1, 0, 1, 1, 1020, 0), false, ""},
        {commandLine(1, 0, 1, 1, 1021, 0), true, "1021 later slots"},
        {commandLine(2, 1023, 1, 1, 1023, 3), false, ""},   // p = 0.5, the same 1020 later slots
        // A session of opening slots only: its binomial has the same range.
        {commandLine(1, 0, 1, 1, 1021, 1021), true, "1021 opening slots"},
    };
    for (const LongSession& session : sessions) {
        std::ostringstream trace;
        trace << session.params.Nses << ' ' << session.params.TDem << ' ' << session.params.IInv << ' '
              << session.params.VSize << ' ' << session.params.Timeslot << ' ' << session.params.hhat;
        SCOPED_TRACE(trace.str());
        ModelEvaluation evaluation;
        std::ostringstream errors;
        const int status = setUpModel(session.params, errors, evaluation);
        if (session.refused) {
            EXPECT_EQ(status, statusRefused);
            EXPECT_NE(errors.str().find(session.slotsNamed), std::string::npos) << errors.str();
            EXPECT_EQ(errors.str().find('\n'), errors.str().size() - 1) << errors.str();
        } else {
            EXPECT_EQ(status, runProceeds);
            EXPECT_EQ(errors.str(), "");
        }
    }
}

}  // namespace
}  // namespace vialpolicy
