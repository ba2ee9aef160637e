/*
 * Pins the exact text of the sweep's clock formatting and progress output, captured in string
 * streams. The reporter tests share one call order: start with a stream, a terminal flag and a
 * total, report each scenario, then finish. The flag selects between separate log lines and a bar
 * redrawn in place.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "run/SweepProgress.h"

namespace vialpolicy {
namespace {

TEST(SweepProgress, ClockTextInMinutesAndHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are rounded before being split into fields, so 59.6 carries to 1:00; negative input
    // gives 0:00.
    for (const Case& c : {Case{0.0, "0:00"}, Case{0.4, "0:00"}, Case{59.6, "1:00"}, Case{61.0, "1:01"},
                          Case{3599.0, "59:59"}, Case{3600.0, "1:00:00"}, Case{36061.0, "10:01:01"},
                          Case{-3.0, "0:00"}}) {
        EXPECT_EQ(clockText(c.seconds), c.text) << c.seconds;
    }
}

TEST(SweepProgress, PlainLinesForALogAndFaultsAsTheyCome) {
    std::ostringstream log;
    SweepProgress progress;
    startSweepProgress(progress, log, false, 3);
    // Source lines arrive out of order (4, 2, 3), yet the count runs 1, 2, 3 because it follows
    // calls. A non-empty message marks a refusal, which still counts.
    reportScenario(progress, 4, "");
    reportScenario(progress, 2, "vialpolicy-sweep: g.csv line 2: no value in column vials");
    reportScenario(progress, 3, "");
    finishSweepProgress(progress);
    const std::string text = log.str();
    const std::string lines[] = {"vialpolicy-sweep: line 4 done, 1 of 3 scenarios, 0:00 elapsed, 0:00 left\n",
                                 "vialpolicy-sweep: g.csv line 2: no value in column vials\n"
                                 "vialpolicy-sweep: line 2 refused, 2 of 3 scenarios, 0:00 elapsed, 0:00 left\n",
                                 "vialpolicy-sweep: line 3 done, 3 of 3 scenarios, 0:00 elapsed, 0:00 left\n"};
    EXPECT_EQ(text, lines[0] + lines[1] + lines[2]);
}

TEST(SweepProgress, BarOnATerminalIsRewrittenInPlace) {
    std::ostringstream screen;
    SweepProgress progress;
    startSweepProgress(progress, screen, true, 2);
    reportScenario(progress, 2, "");
    reportScenario(progress, 3, "");
    finishSweepProgress(progress);
    // Remaining time is "?" until one scenario is done. One of two fills 15 of 30 cells, and
    // \x1b[K erases leftovers of a longer previous line.
    EXPECT_EQ(screen.str(),
              "\r[..............................] 0/2 scenarios  0:00 elapsed  ? left\x1b[K"
              "\r[###############...............] 1/2 scenarios  0:00 elapsed  0:00 left\x1b[K"
              "\r[##############################] 2/2 scenarios  0:00 elapsed  0:00 left\x1b[K\n");
}

}  // namespace
}  // namespace vialpolicy
