// The order of the backward induction, shared by the program's evaluation
// and the reference: sessions to go t = 1..T ascending, so that session t-1 is
// final where session t reads it; within a session the vial counts d = 1..D
// ascending, so that every smaller count of the session is final where d
// reads it; the head of each session (no vial left) before its first step,
// and one step for each (t, d). What a step computes is the caller's.
//
// With several workers, consecutive sessions run side by side: a worker
// takes the next session when it has finished its last, and its step (t, d)
// (d = 0: its head) starts once the last step of session t-1 that it reads is
// done (InductionSteps::lastRead: the vials the session boundary gives after
// d vials left, d itself where nothing arrives), which completes every entry
// of session t-1 that (t, d) reads: a step reads the next session only at the
// boundary's vials after d' <= d vials left, and the boundary does not fall
// as d' grows. Every entry is computed by
// the same step from the same values whatever the number of workers, so the
// results are the same bytes.
#pragma once

#include <cstdint>
#include <functional>

namespace vialpolicy {

// How the induction tells its progress: once before the first session, and
// once at the head of every session, in the order t = 1..T. A caller that
// may be asked to stop (an interactive session's Ctrl-C) gives stopRequested:
// it is asked before a worker takes its next session, and once it answers
// true no further session is started. The sessions already started are
// finished, since each later one waits on the one before it; the tables are
// then complete only up to the last session started, and the caller, which
// asked for the stop, discards them.
struct InductionProgress {
    std::function<void()> reset;
    std::function<void(std::int32_t t, std::int32_t T)> sessionStarted;
    std::function<bool()> stopRequested;
};

struct InductionSteps {
    // At the head of session t, on the worker that evaluates it.
    std::function<void(int worker, std::int32_t t)> beginSession;
    // Step (t, d), on the worker that evaluates session t.
    std::function<void(int worker, std::int32_t t, std::int32_t d)> step;
    // The last step of session t-1 that step (t, d) reads (d = 0: the head);
    // when not given, step (t-1, d).
    std::function<std::int32_t(std::int32_t t, std::int32_t d)> lastRead;
};

// Runs every step with at most `workers` workers (the calling thread is
// worker 0; a worker whose thread cannot be started is simply not used) and
// returns how many took part.
int driveInduction(std::int32_t T, std::int32_t D, int workers, const InductionProgress& progress,
                   const InductionSteps& steps);

}  // namespace vialpolicy
