// The program's evaluation with kept vials against the term-by-term
// reference: seeded clinics with K = 1..19, with and without the model
// options, must give every value of the result tables bit for bit, the same
// choice at every later slot, the five files byte for byte (written in
// process and by the calculator's own run), and every clinic rule's
// expectations bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "io/NumberText.h"
#include "policy/ClinicRuleLists.h"
#include "policy/ClinicRules.h"
#include "policy/RuleEvaluation.h"
#include "results/ResultFiles.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/ModelRuns.h"
#include "support/RandomClinics.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::describeWithConstants;
using testing::ScratchFolder;

// Labels a failing clinic's trace: the shared description with K added, so that the case can be
// rebuilt from the log.
std::string describeKept(const ModelParameters& params) {
    return describeWithConstants(params) + " K=" + std::to_string(params.keepOpen);
}

// Clinics of every shape the differential tests draw (T up to 4), and longer
// horizons with few slots, where K falls both short of and beyond the
// horizon; K = 1..19 in turn, the model options on every other clinic.
ModelParameters drawKeptClinic(std::mt19937_64& random, int i) {
    // Both ends are included. Every draw advances the one shared generator, so adding or removing
    // a draw changes all the clinics that follow.
    const auto pick = [&random](std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random);
    };
    // A refused clinic is drawn again with the same i but from further along the generator, so
    // shape, options and K stay as i sets them.
    for (;;) {
        ModelParameters params = testing::randomCommand(random, i % 10);
        // Replaces the clinic just drawn, whose draws are spent all the same. N comes first
        // because it bounds the opening slots.
        if (i % 3 == 2) {
            const std::int32_t N = pick(1, 8);
            params = testing::commandLine(pick(5, 24), 0.0, pick(1, 8), pick(2, 6), N, pick(0, N));
            // Demand is a fraction of all the slots: 10 sessions of 4 slots give between 0 and 40
            // patients.
            params.TDem = std::uniform_real_distribution<double>(0.0, 1.0)(random) * params.Nses * N;
        }
        if (i % 2 == 1) {
            testing::randomiseConstants(random, i, params);
        }
        // Set after the branch above, which replaces the whole of params. i = 0 gives K = 1, i =
        // 18 gives 19 and i = 19 gives 1 again.
        params.keepOpen = 1 + i % 19;
        if (!findArgumentFault(params)) {
            return params;
        }
    }
}

// Writes the tables to a scratch folder and reads them back in the order of resultFileNames, so
// that two results compare file by file.
std::vector<std::string> filesOf(const ResultTables& results, const ModelParameters& params) {
    ScratchFolder folder;
    std::vector<std::string> faults;
    EXPECT_TRUE(writeResultFiles(folder.path.string() + "/", params.Nses, params.IInv, results, &faults));
    std::vector<std::string> contents;
    for (const std::string& name : testing::resultFileNames()) {
        contents.push_back(testing::readFile(folder.path / name));
    }
    return contents;
}

// The calculator's command line for the clinic: the seven arguments, then
// every option that differs from its default.
std::vector<std::string> commandWords(const ModelParameters& params) {
    // The real values go through roundTripText so that the calculator reads back the very same
    // double; std::to_string would keep six decimals, and the files could then differ.
    std::vector<std::string> words = {std::to_string(params.Nses),    roundTripText(params.TDem),
                                      std::to_string(params.IInv),    std::to_string(params.VSize),
                                      std::to_string(params.Timeslot), std::to_string(params.hhat),
                                      "./"};
    words.insert(words.end(), {"--keep-open", std::to_string(params.keepOpen)});
    if (params.returnProbability != 0.0) {
        words.insert(words.end(), {"--return-probability", roundTripText(params.returnProbability)});
    }
    if (params.rateRatio != 1.0) {
        words.insert(words.end(), {"--demand-ratio", roundTripText(params.rateRatio)});
    }
    if (params.openingSlotWeight != 1.0) {
        words.insert(words.end(), {"--opening-weight", roundTripText(params.openingSlotWeight)});
    }
    if (!params.sessionDemand.empty()) {
        // One comma-separated word for all sessions: shares 0.5 and 1.25 become "0.5,1.25".
        std::string shares;
        for (const double share : params.sessionDemand) {
            if (!shares.empty()) {
                shares += ',';
            }
            shares += roundTripText(share);
        }
        words.insert(words.end(), {"--session-demand", shares});
    }
    return words;
}

// The reference is computed once and held against each worker count, then against the calculator's
// run if asked. A failed ASSERT leaves this function only, so the callers' loops check HasFailure
// themselves.
void expectIdentical(const ModelParameters& params, bool runTheCalculator) {
    SCOPED_TRACE(describeKept(params));
    const ReferenceEvaluation reference = testing::evaluatedByReference(params);
    const std::vector<std::string> referenceFiles = filesOf(reference.results, params);
    // Sharing the work among threads must not change a single bit, so each count meets the same
    // reference.
    for (const int w : {1, 2, 5}) {
        SCOPED_TRACE(::testing::Message() << "workers=" << w);
        const ModelEvaluation program = testing::evaluated(params, w, true);
        EXPECT_TRUE(testing::sameResults(program.results, reference.results));
        // One count is enough for the files: they are written from the tables, which sameResults
        // checks at every count.
        if (w == 1) {
            EXPECT_EQ(filesOf(program.results, params), referenceFiles);
        }
        const PolicyTables& P = reference.policy;
        for (std::int32_t t = 1; t <= params.Nses; ++t) {
            for (std::int32_t d = 1; d <= params.IInv; ++d) {
                for (std::int32_t n = params.hhat + 1; n <= params.Timeslot; ++n) {
                    // A tie closes: with both values at 2.5, opens must be false. The loop starts
                    // after the opening slots, and is empty when hhat equals Timeslot.
                    ASSERT_EQ(program.workspace.decisions.opens(t, d, n),
                              !(P.closeValue.at(t, d, n) >= P.openValue.at(t, d, n)))
                        << "t=" << t << " d=" << d << " n=" << n;
                }
            }
        }
    }
    if (runTheCalculator) {
        ScratchFolder folder;
        const testing::ProgramRun run = testing::runVialpolicy(commandWords(params), folder.path);
        // Checked first, since the files mean nothing after a failed run.
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        std::vector<std::string> written;
        for (const std::string& name : testing::resultFileNames()) {
            written.push_back(testing::readFile(folder.path / name));
        }
        EXPECT_EQ(written, referenceFiles);
    }
}

TEST(KeptVialDifferential, SeededClinicsGiveIdenticalTablesAndFiles) {
    std::mt19937_64 random(20261216);
    // 190 is 10 times 19, so each pairing of i % 10 with a K from 1 to 19 comes up exactly once.
    for (int i = 0; i < 190; ++i) {
        const ModelParameters params = drawKeptClinic(random, i);
        // The 19 clinics run through the calculator also take each K once. Their i is even, so
        // they skip randomiseConstants.
        expectIdentical(params, i % 10 == 0);
        if (HasFailure()) {
            return;
        }
    }
}

// Clinics of the size the sweep and the report evaluate, with K short of
// the horizon.
TEST(KeptVialDifferential, ModerateClinicsGiveIdenticalTablesAndFiles) {
    ModelParameters busy = testing::commandLine(12, 360, 30, 10, 60, 5);
    busy.keepOpen = 3;
    expectIdentical(busy, true);
    // This clinic takes the return probability and opening weight through the calculator's command
    // line as well.
    ModelParameters returning = testing::commandLine(10, 100, 20, 10, 20, 2);
    returning.keepOpen = 4;
    returning.returnProbability = 0.35;
    returning.openingSlotWeight = 0.6;
    expectIdentical(returning, true);
    ModelParameters spread = testing::commandLine(30, 300, 60, 5, 12, 3);
    spread.keepOpen = 19;
    spread.rateRatio = 0.97;
    expectIdentical(spread, false);
}

// Comparing the representation tells 0.0 from -0.0, which == takes as equal.
std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// Every last opening slot c and several minimum-use fractions, against the
// reference's rule pass, bit for bit.
TEST(KeptVialDifferential, ClinicRulesGiveIdenticalValues) {
    static constexpr double fractions[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.5};
    std::mt19937_64 random(20261217);
    // Three rounds of the 19 values of K, each round meeting every K once.
    for (int i = 0; i < 57; ++i) {
        const ModelParameters params = drawKeptClinic(random, i);
        SCOPED_TRACE(describeKept(params));
        const std::vector<ClinicRule> rules = clinicRules(params, fractions);
        std::vector<RuleExpectations> reference;
        for (const ClinicRule& rule : rules) {
            ReferenceEvaluation evaluation;
            evaluateReference(evaluation, params, {}, &rule);
            // Read at all sessions and the full stock, the start of the whole horizon.
            reference.push_back({evaluation.results.expectedVaccinations.at(params.Nses, params.IInv),
                                 evaluation.results.expectedOpen.at(params.Nses, params.IInv)});
        }
        for (const int w : {1, 2}) {
            // Must come before the rules, which reuse its kernels and rearranged tables.
            const ModelEvaluation program = testing::evaluated(params, w);
            RuleWorkspace workspace;
            allocateRuleWorkspace(workspace, params, static_cast<std::int32_t>(program.kernels.kernelSets.size()));
            // Both passes share one workspace, so the second also shows that nothing left by the
            // first alters the values.
            for (const bool withOpened : {true, false}) {
                const std::vector<RuleExpectations> fast = evaluateClinicRules(
                    rules, params, program.kernels, program.workspace.rearranged, workspace, withOpened);
                ASSERT_EQ(fast.size(), rules.size());
                for (std::size_t r = 0; r < rules.size(); ++r) {
                    SCOPED_TRACE(::testing::Message() << "workers=" << w << " withOpened=" << withOpened << " rule "
                                                      << r);
                    EXPECT_EQ(bits(fast[r].value), bits(reference[r].value));
                    // Without the vials opened, the field must be exactly positive zero.
                    EXPECT_EQ(bits(fast[r].opened), bits(withOpened ? reference[r].opened : 0.0));
                }
            }
        }
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace vialpolicy
