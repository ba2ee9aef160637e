// The fixed set of runs in scenarios.txt, the same runs the reproducibility
// check gives every build of the calculator: the built program must write,
// for each, the result files that the term-by-term reference evaluation of
// the model gives, and report a plain success.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"
#include "support/ModelRuns.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ProgramRun;
using testing::readFile;
using testing::resultFileNames;
using testing::runVialpolicy;
using testing::ScratchFolder;

// The six model arguments of every run in the file, as written there.
std::vector<std::vector<std::string>> readScenarios() {
    std::ifstream file(std::string(VIALPOLICY_SOURCE_DIR) + "/tests/scenarios.txt");
    std::vector<std::vector<std::string>> scenarios;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::vector<std::string> arguments;
        for (std::string word; words >> word;) {
            arguments.push_back(word);
        }
        scenarios.push_back(arguments);
    }
    return scenarios;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// One file as the layout describes it: a row per session from the first of
// the horizon (or the first session alone), a field per vial count from D
// down to 1, each value followed by a comma.
template <typename Value>
std::string layout(std::int32_t firstRow, std::int32_t lastRow, std::int32_t D, Value value, bool lineEnds) {
    std::ostringstream text;
    for (std::int32_t t = firstRow; t >= lastRow; --t) {
        for (std::int32_t d = D; d >= 1; --d) {
            text << value(t, d) << ',';
        }
        if (lineEnds) {
            text << '\n';
        }
    }
    return text.str();
}

std::vector<std::string> referenceFiles(const ModelParameters& params) {
    const ReferenceEvaluation reference = testing::evaluatedByReference(params);
    const PolicyTables& p = reference.policy;
    const std::int32_t T = params.Nses;
    const std::int32_t D = params.IInv;
    return {
        layout(T, 1, D, [&](std::int32_t t, std::int32_t d) { return p.optimalClose.at(t, d); }, true),
        layout(T, 1, D, [&](std::int32_t t, std::int32_t d) { return p.expectedVaccinations.at(t, d, 0); }, true),
        layout(T, T, D, [&](std::int32_t t, std::int32_t d) { return p.greedyExpectedVaccinations.at(t, d, 0); },
               false),
        layout(T, 1, D, [&](std::int32_t t, std::int32_t d) { return p.expectedOpen.at(t, d, 0); }, true),
        layout(T, 1, D, [&](std::int32_t t, std::int32_t d) { return p.greedyExpectedOpen.at(t, d, 0); }, true),
    };
}

TEST(Scenarios, EachLineHoldsSixArgumentsTheModelAccepts) {
    const std::vector<std::vector<std::string>> scenarios = readScenarios();
    ASSERT_FALSE(scenarios.empty());
    for (const std::vector<std::string>& arguments : scenarios) {
        SCOPED_TRACE(joined(arguments));
        ASSERT_EQ(arguments.size(), 6u);
        const ModelParameters params = convertArguments(
            {arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]});
        EXPECT_FALSE(findArgumentFault(params));
    }
}

TEST(Scenarios, ProgramWritesTheReferenceResults) {
    for (const std::vector<std::string>& arguments : readScenarios()) {
        SCOPED_TRACE(joined(arguments));
        ASSERT_EQ(arguments.size(), 6u);
        ScratchFolder folder;
        std::vector<std::string> command = arguments;
        command.push_back("run-");
        const ProgramRun run = runVialpolicy(command, folder.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.out.rfind("Calculating... 0%", 0), 0u) << run.out;
        EXPECT_TRUE(run.out.ends_with("100%")) << run.out;

        const ModelParameters params = convertArguments(
            {arguments[0], arguments[1], arguments[2], arguments[3], arguments[4], arguments[5]});
        const std::vector<std::string> expected = referenceFiles(params);
        ASSERT_EQ(expected.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(readFile(folder.path / ("run-" + resultFileNames()[i])), expected[i]) << resultFileNames()[i];
        }
    }
}

}  // namespace
}  // namespace vialpolicy
