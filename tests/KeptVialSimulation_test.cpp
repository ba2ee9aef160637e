// The simulated clinic with opened vials kept, against the clinic itself:
// on small clinics every arrival pattern is played slot by slot
// (support/EnumeratedClinic.h), and the means of many simulated horizons,
// under the optimal policy, the greedy one and a last opening slot, must lie
// within a few standard errors of the expectations it gives. The same holds
// for vialpolicy-simulate run as a user runs it, with --keep-open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "io/NumberText.h"
#include "policy/ClinicSimulation.h"
#include "results/SimulationSummary.h"
#include "support/EnumeratedClinic.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ClinicExpectation;

struct KeptClinic {
    std::int32_t T;
    double L;
    std::int32_t D;
    std::int32_t V;
    std::int32_t N;
    std::int32_t M;
    std::int32_t K;
    std::int32_t lastSlot;  // a rule that closes before the session's end
};

// Small enough to enumerate (T <= 3, N <= 5, V <= 4), with vials scarce
// enough that keeping one changes what the policies do; K from one session
// to beyond the horizon.
const std::vector<KeptClinic>& keptClinics() {
    static const std::vector<KeptClinic> clinics = {
        {3, 9.0, 3, 4, 5, 1, 1, 3},
        {3, 7.0, 2, 4, 5, 0, 2, 2},
        {2, 6.0, 2, 3, 5, 2, 1, 2},
        {3, 10.0, 4, 3, 4, 1, 5, 1},  // K beyond the horizon: a vial is kept to its end
    };
    return clinics;
}

ModelParameters parametersOf(const KeptClinic& c) {
    ModelParameters params = testing::commandLine(c.T, c.L, c.D, c.V, c.N, c.M);
    params.keepOpen = c.K;
    return params;
}

// The exact expectations with the full stock: the optimal policy by an
// expectimax over the slot outcomes, the greedy policy and the rule as fixed
// policies summed over every arrival pattern.
struct Exact {
    ClinicExpectation optimal;
    bool optimalNearTie = false;  // its vials opened depend on how rounding breaks a tie
    ClinicExpectation greedy;
    ClinicExpectation lastSlot;
};

Exact exactOf(const KeptClinic& c) {
    const testing::TinyClinic clinic = testing::tinyClinic(parametersOf(c));
    Exact exact;
    testing::ClinicTree tree = testing::optimalTree(clinic);
    const testing::TreeValue optimal = testing::valueAtOpening(tree, c.T, c.D, 0, 0, 0);
    exact.optimal = {optimal.vaccinations, optimal.opened};
    exact.optimalNearTie = optimal.nearTie;
    exact.greedy = testing::sumOverPatterns(clinic, [](int, int) { return true; }, c.T, c.D);
    const int C = c.lastSlot;
    exact.lastSlot = testing::sumOverPatterns(clinic, [C](int, int n) { return n <= C; }, c.T, c.D);
    return exact;
}

void expectWithinFourErrors(const std::string& what, double mean, double standardError, double exact) {
    EXPECT_NEAR(mean, exact, std::max(4.0 * standardError, 1e-9))
        << what << ": simulated " << mean << " +- " << standardError << ", exact " << exact;
}

void expectAgreement(const std::string& what, const std::vector<HorizonOutcome>& outcomes,
                     const ClinicExpectation& exact, bool withVials) {
    std::vector<std::int64_t> vaccinations;
    std::vector<std::int64_t> vials;
    for (const HorizonOutcome& o : outcomes) {
        vaccinations.push_back(o.vaccinations);
        vials.push_back(o.vialsOpened);
    }
    const QuantitySpread v = spreadOf(vaccinations);
    const QuantitySpread o = spreadOf(vials);
    expectWithinFourErrors(what + " vaccinations", v.mean, v.standardError, exact.vaccinations);
    if (withVials) {
        expectWithinFourErrors(what + " vials opened", o.mean, o.standardError, exact.opened);
    }
}

TEST(KeptVialSimulation, MeansAgreeWithTheEnumeratedClinic) {
    for (const KeptClinic& c : keptClinics()) {
        const ModelParameters params = parametersOf(c);
        SCOPED_TRACE(testing::describeWithConstants(params) + " K=" + std::to_string(c.K));
        const Exact exact = exactOf(c);
        const ModelEvaluation e = testing::evaluated(params, 1, true);
        // The program's own expectations are the enumeration's, up to the
        // order of summation.
        const std::size_t T = static_cast<std::size_t>(c.T);
        const std::size_t D = static_cast<std::size_t>(c.D);
        EXPECT_NEAR(e.results.expectedVaccinations.at(T, D), exact.optimal.vaccinations, 1e-12);
        EXPECT_NEAR(e.results.greedyExpectedVaccinations.at(T, D), exact.greedy.vaccinations, 1e-12);
        EXPECT_NEAR(e.results.greedyExpectedOpen.at(T, D), exact.greedy.opened, 1e-12);

        const auto play = [&](const SimulatedPolicy& policy, std::uint64_t seed) {
            std::vector<HorizonOutcome> outcomes(40000);
            playHorizons(params, e.profile, &e.workspace.decisions, policy, seed, outcomes, 2);
            return outcomes;
        };
        expectAgreement("optimal", play(SimulatedPolicy{}, 21), exact.optimal, !exact.optimalNearTie);
        expectAgreement("greedy", play({SimulatedPolicy::Kind::greedy, {}}, 22), exact.greedy, true);
        const SimulatedPolicy rule{SimulatedPolicy::Kind::rule,
                                   ClinicRule{ClinicRule::Kind::lastOpeningSlot, c.lastSlot, 0.0}};
        expectAgreement("last-slot", play(rule, 23), exact.lastSlot, true);
    }
}

// Keeping must change what is simulated: the same horizons without kept
// vials vaccinate fewer patients under the greedy policy on these clinics,
// by more than the noise.
TEST(KeptVialSimulation, KeepingChangesTheHorizonsPlayed) {
    for (const KeptClinic& c : keptClinics()) {
        ModelParameters params = parametersOf(c);
        SCOPED_TRACE(testing::describeWithConstants(params) + " K=" + std::to_string(c.K));
        const Exact kept = exactOf(c);
        KeptClinic notKept = c;
        notKept.K = 0;
        const Exact none = exactOf(notKept);
        EXPECT_GT(kept.greedy.vaccinations, none.greedy.vaccinations + 0.01);
        EXPECT_LT(kept.greedy.opened, none.greedy.opened);
    }
}

// A figure of vialpolicy-simulate's summary: its mean and standard error.
struct PrintedFigure {
    double mean = 0.0;
    double standardError = 0.0;
};

PrintedFigure printedFigure(const std::string& summary, const std::string& name) {
    const std::regex line("\n" + name + R"( +(\S+) +(\S+) )");
    std::smatch match;
    if (!std::regex_search(summary, match, line)) {
        ADD_FAILURE() << name << " not in\n" << summary;
        return {};
    }
    return {std::strtod(match[1].str().c_str(), nullptr), std::strtod(match[2].str().c_str(), nullptr)};
}

// The program takes --keep-open as the calculator does, in any place, and
// plays the kept vials: its printed means against the enumeration. Its mean
// is printed to four decimals, well within the errors of these runs.
TEST(KeptVialSimulation, TheSimulatorTakesKeepOpenAndPlaysIt) {
    const KeptClinic c = keptClinics().front();
    const Exact exact = exactOf(c);
    const std::vector<std::string> arguments = {std::to_string(c.T), roundTripText(c.L), std::to_string(c.D),
                                                std::to_string(c.V), std::to_string(c.N), std::to_string(c.M), "./"};
    struct Case {
        std::vector<std::string> options;
        ClinicExpectation expected;
        bool withVials;
    };
    const std::string C = std::to_string(c.lastSlot);
    const std::string K = std::to_string(c.K);
    const std::vector<Case> cases = {
        {{"--keep-open", K, "--horizons", "20000"}, exact.optimal, !exact.optimalNearTie},
        {{"--policy", "greedy", "--keep-open=" + K, "--horizons", "20000"}, exact.greedy, true},
        {{"--horizons", "20000", "--policy", "last-slot=" + C, "--keep-open", K}, exact.lastSlot, true},
    };
    for (const Case& run : cases) {
        std::vector<std::string> words = arguments;
        words.insert(words.end(), run.options.begin(), run.options.end());
        SCOPED_TRACE(run.options.front() + " " + run.options[1]);
        testing::ScratchFolder folder;
        const testing::ProgramRun simulated = testing::runProgram(VIALPOLICY_SIMULATE_EXECUTABLE, words, folder.path);
        ASSERT_EQ(simulated.status, 0) << simulated.errors;
        const PrintedFigure vaccinations = printedFigure(simulated.out, "vaccinations");
        expectWithinFourErrors("vaccinations", vaccinations.mean, vaccinations.standardError,
                               run.expected.vaccinations);
        if (run.withVials) {
            const PrintedFigure vials = printedFigure(simulated.out, "vials opened");
            expectWithinFourErrors("vials opened", vials.mean, vials.standardError, run.expected.opened);
        }
    }

    // Refused as the calculator refuses it: status 2, nothing written.
    for (const std::string bad : {"-1", "1.5", "x"}) {
        testing::ScratchFolder folder;
        std::vector<std::string> words = arguments;
        words.insert(words.end(), {"--keep-open", bad});
        const testing::ProgramRun refused = testing::runProgram(VIALPOLICY_SIMULATE_EXECUTABLE, words, folder.path);
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.errors.find("--keep-open"), std::string::npos) << refused.errors;
        EXPECT_TRUE(std::filesystem::is_empty(folder.path)) << bad;
    }
}

}  // namespace
}  // namespace vialpolicy
