// The console percentage: exact bytes for several horizons, as the run
// drives it (opening text, reset, one update per session, final text).
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "run/ProgressDisplay.h"
#include "support/ConsoleText.h"

namespace vialpolicy {
namespace {

std::string runDisplay(std::int32_t T) {
    std::ostringstream console;
    ProgressDisplay progress{&console, 0};
    startProgress(progress);
    resetProgress(progress);
    for (std::int32_t t = 1; t <= T; ++t) {
        updateProgress(progress, t, T);
    }
    finishProgress(progress);
    return console.str();
}

// What a terminal shows after the bytes: a backspace moves the cursor one
// place left and the next character overwrites the one there.
std::string shownLine(const std::string& bytes) {
    std::string line;
    std::size_t cursor = 0;
    for (char c : bytes) {
        if (c == '\b') {
            cursor -= cursor > 0 ? 1 : 0;
            continue;
        }
        if (cursor < line.size()) {
            line[cursor] = c;
        } else {
            line.push_back(c);
        }
        ++cursor;
    }
    return line;
}

// The middle of session t's share of a horizon of T sessions, in percent, is
// 50 (2t - 1) / T; rounded up with integers. Only where that is a whole
// number can floating point land just above it and show one more.
std::vector<int> wholeNumberCeilings(int T) {
    std::vector<int> shown;
    for (int t = 1; t <= T; ++t) {
        shown.push_back(((2 * t - 1) * 50 + T - 1) / T);
    }
    shown.push_back(100);  // the final text
    return shown;
}

TEST(ProgressDisplay, ExactBytesForShortHorizons) {
    EXPECT_EQ(runDisplay(1), "Calculating... 0%\b\b50%\b\b\b100%");
    EXPECT_EQ(runDisplay(2), "Calculating... 0%\b\b25%\b\b\b75%\b\b\b100%");
    // At t = 2, 0.1 + 0.2 rounds a little above 0.3: 15 shows as 16, and so on.
    EXPECT_EQ(runDisplay(10),
              "Calculating... 0%\b\b5%\b\b16%\b\b\b25%\b\b\b35%\b\b\b45%\b\b\b56%\b\b\b65%\b\b\b75%\b\b\b86%"
              "\b\b\b95%\b\b\b100%");
    // No session: the final text erases the opening "0%".
    EXPECT_EQ(runDisplay(0), "Calculating... 0%\b\b100%");
}

TEST(ProgressDisplay, ExactBytesForLongHorizons) {
    // T = 100 shows t itself; 9.5 shows as 10, so the update for t = 11
    // erases three characters, and 99.5 shows as 100, so the final text
    // erases four.
    const std::string hundred = runDisplay(100);
    EXPECT_EQ(hundred, testing::progressBytes(wholeNumberCeilings(100)));
    EXPECT_NE(hundred.find("\b\b10%\b\b\b11%"), std::string::npos);
    EXPECT_TRUE(hundred.ends_with("\b\b\b99%\b\b\b100%\b\b\b\b100%"));

    // T = 151: t = 150 already shows 100, t = 151 erases four characters and
    // shows 100 again. Session 76 sits at exactly 50, which floating point
    // also gives exactly, so sessions 75 and 76 both show 50.
    const std::string long151 = runDisplay(151);
    EXPECT_EQ(long151, testing::progressBytes(wholeNumberCeilings(151)));
    EXPECT_NE(long151.find("\b\b\b50%\b\b\b50%\b\b\b51%"), std::string::npos);
    EXPECT_TRUE(long151.ends_with("\b\b\b99%\b\b\b100%\b\b\b\b100%\b\b\b\b100%"));
}

TEST(ProgressDisplay, FinalLineIsTheOpeningTextWithOneHundred) {
    for (std::int32_t T : {0, 1, 2, 3, 7, 10, 99, 100, 101, 151, 1000}) {
        const std::string bytes = runDisplay(T);
        EXPECT_EQ(shownLine(bytes), "Calculating... 100%") << "T = " << T;
        EXPECT_EQ(bytes.find_first_of("\n\r"), std::string::npos) << "T = " << T;
    }
}

TEST(ProgressDisplay, ResetMatchesTheZeroStillShown) {
    std::ostringstream console;
    ProgressDisplay progress{&console, 0};
    startProgress(progress);
    updateProgress(progress, 2, 2);  // shows 75
    resetProgress(progress);
    console.str("");
    updateProgress(progress, 1, 2);
    EXPECT_EQ(console.str(), "\b\b25%");
    EXPECT_EQ(progress.previousShown, 25);
}

}  // namespace
}  // namespace vialpolicy
