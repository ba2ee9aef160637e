// The order the induction's driver runs the steps in, with many workers:
// each step exactly once, only after the steps it reads, the steps of a
// session in order, the heads of the sessions and their progress in session
// order, and a stop that begins no further session.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "policy/InductionDriver.h"

namespace vialpolicy {
namespace {

// What the steps saw, checked as they run.
struct StepLog {
    std::int32_t T = 0;
    std::int32_t D = 0;
    std::int32_t ahead = 0;  // step (t, d) reads session t-1 up to d + ahead (vials delivered between them)
    std::vector<std::atomic<int>> done;  // [t][d]: how often step (t, d) ran
    std::atomic<int> violations{0};
    std::mutex order;
    std::vector<std::int32_t> started;  // sessions in the order their progress was told

    StepLog(std::int32_t sessions, std::int32_t vials)
        : T(sessions), D(vials), done(static_cast<std::size_t>(sessions + 1) * static_cast<std::size_t>(vials + 1)) {}

    std::atomic<int>& at(std::int32_t t, std::int32_t d) {
        return done[static_cast<std::size_t>(t) * static_cast<std::size_t>(D + 1) + static_cast<std::size_t>(d)];
    }

    std::int32_t lastRead(std::int32_t d) const { return std::min(d + ahead, D); }

    void ran(std::int32_t t, std::int32_t d) {
        // Step (t, d) reads (t, d-1) and session t-1 up to the step it awaits.
        if (d >= 1 && at(t, d - 1).load() != 1) {
            ++violations;
        }
        if (t >= 2 && at(t - 1, lastRead(d)).load() != 1) {
            ++violations;
        }
        // Uneven steps, so that the workers overtake one another.
        if ((t * 7 + d * 3) % 11 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        at(t, d).fetch_add(1);
    }
};

InductionSteps stepsOf(StepLog& log) {
    return {[&log](int, std::int32_t t) { log.ran(t, 0); }, [&log](int, std::int32_t t, std::int32_t d) { log.ran(t, d); },
            [&log](std::int32_t, std::int32_t d) { return log.lastRead(d); }};
}

TEST(InductionDriver, EveryStepOnceAfterWhatItReads) {
    struct Case {
        std::int32_t T, D;
        int workers;
        std::int32_t ahead;
    };
    for (const Case c : {Case{40, 37, 8, 0}, Case{5, 200, 15, 0}, Case{30, 2, 4, 0}, Case{1, 50, 6, 0},
                         Case{12, 0, 3, 0}, Case{40, 60, 8, 5}, Case{20, 30, 15, 40}}) {
        SCOPED_TRACE(::testing::Message() << "T=" << c.T << " D=" << c.D << " workers=" << c.workers
                                          << " ahead=" << c.ahead);
        StepLog log(c.T, c.D);
        log.ahead = c.ahead;
        InductionProgress progress;
        progress.sessionStarted = [&log](std::int32_t t, std::int32_t) {
            const std::lock_guard<std::mutex> hold(log.order);
            log.started.push_back(t);
        };
        const InductionSchedule schedule = inductionSchedule(c.T, c.D, c.workers);
        EXPECT_GE(schedule.workers, 1);
        EXPECT_LE(schedule.workers, c.workers);
        driveInduction(c.T, c.D, schedule, progress, stepsOf(log));
        EXPECT_EQ(log.violations.load(), 0);
        for (std::int32_t t = 1; t <= c.T; ++t) {
            for (std::int32_t d = 0; d <= c.D; ++d) {
                ASSERT_EQ(log.at(t, d).load(), 1) << "t=" << t << " d=" << d;
            }
        }
        ASSERT_EQ(log.started.size(), static_cast<std::size_t>(c.T));
        for (std::int32_t t = 1; t <= c.T; ++t) {
            EXPECT_EQ(log.started[static_cast<std::size_t>(t - 1)], t);
        }
    }
}

TEST(InductionDriver, SharesTheStepsAmongItsWorkers) {
    // A long enough run keeps several workers busy: every worker takes steps.
    const InductionSchedule schedule = inductionSchedule(60, 400, 4);
    ASSERT_EQ(schedule.workers, 4);
    std::vector<std::atomic<int>> taken(4);
    const InductionSteps steps{[&](int worker, std::int32_t) { ++taken[static_cast<std::size_t>(worker)]; },
                               [&](int worker, std::int32_t, std::int32_t) {
                                   const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
                                   while (std::chrono::steady_clock::now() < until) {
                                   }
                                   ++taken[static_cast<std::size_t>(worker)];
                               },
                               {}};
    EXPECT_EQ(driveInduction(60, 400, schedule, InductionProgress{}, steps), 4);
    int all = 0;
    for (std::atomic<int>& count : taken) {
        EXPECT_GT(count.load(), 0);
        all += count.load();
    }
    EXPECT_EQ(all, 60 * 401);
}

TEST(InductionDriver, FewWorkersForFewBlocks) {
    // A session runs a block behind the one before it, so no more workers
    // than a session has blocks are kept busy; nor more than sessions.
    EXPECT_EQ(inductionSchedule(100, 0, 15).workers, 1);
    EXPECT_EQ(inductionSchedule(3, 3000, 15).workers, 3);
    EXPECT_LE(inductionSchedule(100, 5, 15).workers, 6);
    EXPECT_EQ(inductionSchedule(365, 3000, 15).workers, 15);
    EXPECT_EQ(inductionSchedule(365, 3000, 1).sessionsInFlight, 1);
}

TEST(InductionDriver, AStopBeginsNoFurtherSession) {
    StepLog log(50, 40);
    std::atomic<int> asked{0};
    InductionProgress progress;
    progress.stopRequested = [&asked] { return ++asked > 10; };
    driveInduction(50, 40, inductionSchedule(50, 40, 6), progress, stepsOf(log));
    EXPECT_EQ(log.violations.load(), 0);
    // Ten sessions begun and finished whole, none after them.
    for (std::int32_t t = 1; t <= 50; ++t) {
        for (std::int32_t d = 0; d <= 40; ++d) {
            ASSERT_EQ(log.at(t, d).load(), t <= 10 ? 1 : 0) << "t=" << t << " d=" << d;
        }
    }
}

}  // namespace
}  // namespace vialpolicy
