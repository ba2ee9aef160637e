#include "policy/InductionDriver.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "system/Workers.h"

namespace vialpolicy {

namespace {

std::size_t index(std::int64_t value) { return static_cast<std::size_t>(value); }

// Where the sessions under way stand. Sessions are begun in order and
// finished in order (the last block of a session waits for the last step of
// the one before it), so the sessions under way are those after `finished`
// up to `begun`, each at [t % places].
struct SessionProgress {
    std::int32_t stepsDone = 0;  // steps 0..stepsDone-1 are final
    bool taken = false;          // a worker is on its next block
};

struct SharedState {
    std::int32_t T = 0;
    std::int32_t D = 0;
    InductionSchedule schedule;
    std::mutex lock;
    std::condition_variable changed;
    // Bumped whenever a block is done, so that an idle worker can watch for
    // new work without taking the lock.
    std::atomic<std::uint64_t> generation{0};
    int idle = 0;  // workers asleep on `changed`
    std::int32_t begun = 0;
    std::int32_t finished = 0;
    bool stopped = false;
    bool askedAfterLast = false;
    std::vector<SessionProgress> session;  // [t % places]
};

SessionProgress& progressOf(SharedState& shared, std::int32_t t) {
    return shared.session[index(t) % shared.session.size()];
}

// The steps of session t finished, session 0 (after the horizon) counting as complete.
std::int32_t stepsDone(SharedState& shared, std::int32_t t) {
    if (t <= shared.finished) {
        return shared.D + 1;
    }
    return progressOf(shared, t).stepsDone;
}

// Whether block `first`.. of session t may run: every step of it finds the
// step of session t-1 it waits for finished.
bool predecessorReady(SharedState& shared, const InductionSteps& steps, std::int32_t t, std::int32_t first,
                      std::int32_t last) {
    std::int32_t awaited = 0;
    for (std::int32_t d = first; d <= last; ++d) {
        awaited = std::max(awaited, steps.lastRead ? steps.lastRead(t, d) : d);
    }
    return stepsDone(shared, t - 1) > std::min(awaited, shared.D);
}

struct Block {
    std::int32_t t = 0;  // 0: none
    std::int32_t first = 0;
    std::int32_t last = 0;
};

std::int32_t lastOfBlock(const SharedState& shared, std::int32_t first) {
    return std::min(shared.D, first + shared.schedule.blockSteps() - 1);
}

// The ready block of the earliest session, or a new session; under the lock.
Block findBlock(SharedState& shared, const InductionProgress& progress, const InductionSteps& steps) {
    for (std::int32_t t = shared.finished + 1; t <= shared.begun; ++t) {
        SessionProgress& at = progressOf(shared, t);
        if (at.taken || at.stepsDone > shared.D) {
            continue;
        }
        const std::int32_t first = at.stepsDone;
        const std::int32_t last = lastOfBlock(shared, first);
        if (predecessorReady(shared, steps, t, first, last)) {
            return {t, first, last};
        }
    }
    const std::int32_t next = shared.begun + 1;
    if (next > shared.T && !shared.stopped && !shared.askedAfterLast) {
        // Asked once more when every session is begun, as before each session:
        // a caller counting the questions sees T+1 of them for a whole run.
        shared.askedAfterLast = true;
        if (progress.stopRequested) {
            progress.stopRequested();
        }
    }
    if (!shared.stopped && next <= shared.T && next - shared.finished <= shared.schedule.sessionsInFlight &&
        predecessorReady(shared, steps, next, 0, lastOfBlock(shared, 0))) {
        if (progress.stopRequested && progress.stopRequested()) {
            shared.stopped = true;
            return {};
        }
        shared.begun = next;
        progressOf(shared, next) = SessionProgress{};
        return {next, 0, lastOfBlock(shared, 0)};
    }
    return {};
}

bool allDone(const SharedState& shared) {
    return shared.finished == shared.begun && (shared.stopped || shared.begun == shared.T);
}

// Waits a little for another block to be done, watching the generation
// without the lock (a block of a small run takes some microseconds, and
// waking a sleeping thread can take longer than that).
void watchBriefly(const SharedState& shared, std::uint64_t seen) {
    for (int spin = 0; spin < 512; ++spin) {
        if (shared.generation.load(std::memory_order_acquire) != seen) {
            return;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void work(int worker, SharedState& shared, const InductionProgress& progress, const InductionSteps& steps) {
    std::unique_lock<std::mutex> hold(shared.lock);
    for (;;) {
        const Block block = findBlock(shared, progress, steps);
        if (block.t == 0) {
            if (allDone(shared)) {
                shared.changed.notify_all();
                return;
            }
            const std::uint64_t seen = shared.generation.load(std::memory_order_relaxed);
            hold.unlock();
            watchBriefly(shared, seen);
            hold.lock();
            if (shared.generation.load(std::memory_order_relaxed) == seen && !allDone(shared)) {
                ++shared.idle;
                shared.changed.wait(hold, [&] {
                    return shared.generation.load(std::memory_order_relaxed) != seen || allDone(shared);
                });
                --shared.idle;
            }
            continue;
        }
        progressOf(shared, block.t).taken = true;
        hold.unlock();
        std::int32_t d = block.first;
        if (d == 0) {
            // Progress is shown in session order: the head of session t
            // starts only after the head of session t-1 is done.
            if (progress.sessionStarted) {
                progress.sessionStarted(block.t, shared.T);
            }
            steps.beginSession(worker, block.t);
            ++d;
        }
        for (; d <= block.last; ++d) {
            steps.step(worker, block.t, d);
        }
        hold.lock();
        SessionProgress& at = progressOf(shared, block.t);
        at.taken = false;
        at.stepsDone = block.last + 1;
        if (at.stepsDone > shared.D) {
            // Sessions finish in order: t-1 finished before t's last block could start.
            shared.finished = block.t;
        }
        shared.generation.fetch_add(1, std::memory_order_release);
        // A block done readies at most three: the session's next, the next
        // session's, and a new session's once this one is finished. This
        // worker takes one of them; two of those asleep are woken for the
        // others, not all of them (on a busy machine, waking every idle
        // worker for each block costs the workers that have work).
        if (shared.idle > 0) {
            shared.changed.notify_one();
            shared.changed.notify_one();
        }
    }
}

}  // namespace

InductionSchedule inductionSchedule(std::int32_t T, std::int32_t D, int workers) {
    InductionSchedule schedule;
    const std::int64_t counts = static_cast<std::int64_t>(std::max(D, 0)) + 1;  // d = 0..D
    const std::int64_t wanted = std::max<std::int64_t>(1, std::min<std::int64_t>(workers, std::max(T, 1)));
    // Blocks of up to 16 steps, at least four for every worker along a session.
    std::size_t shift = 4;
    while (shift > 0 && (counts >> shift) < 4 * wanted) {
        --shift;
    }
    schedule.blockShift = shift;
    const std::int64_t blocks = (counts - 1) / (std::int64_t{1} << shift) + 1;
    schedule.workers = static_cast<int>(std::min(wanted, blocks));
    schedule.sessionsInFlight =
        static_cast<std::int32_t>(std::min<std::int64_t>(2 * static_cast<std::int64_t>(schedule.workers), std::max(T, 1)));
    if (schedule.workers == 1) {
        schedule.sessionsInFlight = 1;
    }
    return schedule;
}

int driveInduction(std::int32_t T, std::int32_t D, const InductionSchedule& schedule,
                   const InductionProgress& progress, const InductionSteps& steps) {
    if (progress.reset) {
        progress.reset();
    }
    SharedState shared;
    shared.T = T;
    shared.D = D;
    shared.schedule = schedule;
    shared.session.resize(index(schedule.sessionsInFlight) + 1);
    if (T < 1) {
        return 1;
    }
    return runOnWorkers(index(std::max(schedule.workers, 1)),
                        [&](int worker) { work(worker, shared, progress, steps); });
}

}  // namespace vialpolicy
