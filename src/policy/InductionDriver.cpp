#include "policy/InductionDriver.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace vialpolicy {

namespace {

// Waits until counter reaches at least target: a spin of some tens of
// microseconds, for the common case of a neighbour finishing the step it is
// on (a step of a small run takes a few microseconds, and waking a sleeping
// thread can take longer than that), then a sleep until it is told.
template <typename Count>
void awaitAtLeast(const std::atomic<Count>& counter, Count target) {
    for (int spin = 0; spin < 4096; ++spin) {
        if (counter.load(std::memory_order_acquire) >= target) {
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    for (;;) {
        const Count seen = counter.load(std::memory_order_acquire);
        if (seen >= target) {
            return;
        }
        counter.wait(seen, std::memory_order_acquire);
    }
}

template <typename Count>
void publish(std::atomic<Count>& counter, Count value) {
    counter.store(value, std::memory_order_release);
    counter.notify_all();
}

struct SharedState {
    std::int32_t T = 0;
    std::int32_t D = 0;
    std::atomic<std::int32_t> nextSession{1};
    std::atomic<std::int32_t> sessionsStarted{0};
    // How far a session has come, as (t << 32) + (vial counts done, its head
    // counting as 0), at
    // [t % stages]. At most one worker's worth of sessions run at once, so
    // the entry of session t-1 is not taken by a later session while session
    // t still reads it. Session 0, after the horizon, is complete.
    std::vector<std::atomic<std::int64_t>> reached;
};

std::int64_t stepMark(std::int32_t t, std::int32_t d) { return (static_cast<std::int64_t>(t) << 32) + d; }

std::atomic<std::int64_t>& reachedOf(SharedState& shared, std::int32_t t) {
    return shared.reached[static_cast<std::size_t>(t) % shared.reached.size()];
}

// The mark of the last step of session t-1 that step (t, d) reads.
std::int64_t readMark(const InductionSteps& steps, std::int32_t t, std::int32_t d) {
    return stepMark(t - 1, steps.lastRead ? steps.lastRead(t, d) : d);
}

void work(int worker, SharedState& shared, const InductionProgress& progress, const InductionSteps& steps) {
    for (;;) {
        if (progress.stopRequested && progress.stopRequested()) {
            return;
        }
        const std::int32_t t = shared.nextSession.fetch_add(1, std::memory_order_relaxed);
        if (t > shared.T) {
            return;
        }
        // Progress is shown in session order, whichever worker runs a session.
        awaitAtLeast(shared.sessionsStarted, t - 1);
        if (progress.sessionStarted) {
            progress.sessionStarted(t, shared.T);
        }
        publish(shared.sessionsStarted, t);
        // The head of session t reads the openings of session t-1 without a
        // vial left (a kept vial still serves there), which its head wrote.
        awaitAtLeast(reachedOf(shared, t - 1), readMark(steps, t, 0));
        steps.beginSession(worker, t);
        publish(reachedOf(shared, t), stepMark(t, 0));
        for (std::int32_t d = 1; d <= shared.D; ++d) {
            awaitAtLeast(reachedOf(shared, t - 1), readMark(steps, t, d));
            steps.step(worker, t, d);
            publish(reachedOf(shared, t), stepMark(t, d));
        }
    }
}

}  // namespace

int driveInduction(std::int32_t T, std::int32_t D, int workers, const InductionProgress& progress,
                   const InductionSteps& steps) {
    if (progress.reset) {
        progress.reset();
    }
    SharedState shared;
    shared.T = T;
    shared.D = D;
    // More workers than sessions would have nothing to do.
    const int wanted = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(workers, T)));
    shared.reached = std::vector<std::atomic<std::int64_t>>(static_cast<std::size_t>(wanted) + 1);
    reachedOf(shared, 0).store(stepMark(0, D), std::memory_order_relaxed);

    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(wanted));
    for (int worker = 1; worker < wanted; ++worker) {
        try {
            helpers.emplace_back(work, worker, std::ref(shared), std::cref(progress), std::cref(steps));
        } catch (const std::system_error&) {
            break;  // no thread to be had: the workers started so far share the sessions
        } catch (const std::bad_alloc&) {
            break;  // nor its record
        }
    }
    work(0, shared, progress, steps);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return static_cast<int>(helpers.size()) + 1;
}

}  // namespace vialpolicy
