// The order of the backward induction, shared by the program's evaluation
// and the reference: sessions to go t = 1..T ascending, so that session t-1 is
// final where session t reads it; within a session the vial counts d = 1..D
// ascending, so that every smaller count of the session is final where d
// reads it; the head of each session (no vial left) before its first step,
// and one step for each (t, d). What a step computes is the caller's.
//
// With several workers, the steps of a session are taken in blocks of
// consecutive vial counts (the head with the first block), and any worker
// takes the next block of any session whose block is ready: block b of
// session t once block b-1 of session t is done and session t-1 has finished
// the last step that each step of the block reads (InductionSteps::lastRead:
// the vials the session boundary gives after d vials left, d itself where
// nothing arrives), which completes every entry of session t-1 that the
// block reads. Of the blocks
// ready, the one of the earliest session (smallest t) goes first, so that
// the sessions in flight stay few; a session begins only while fewer than
// sessionsInFlight are under way. A worker that loses its processor holds
// back only the block it is on: the others take the blocks of the other
// sessions meanwhile. Every entry is computed by the same step from the same
// values whatever the number of workers and whichever worker takes it, so
// the results are the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vialpolicy {

// How many workers share the steps, how many sessions may be under way at
// once, and how many consecutive steps of a session a worker takes in one go
// (a power of two, 2^blockShift).
struct InductionSchedule {
    int workers = 1;
    std::int32_t sessionsInFlight = 1;
    std::size_t blockShift = 0;

    std::int32_t blockSteps() const { return std::int32_t{1} << blockShift; }
};

// The schedule of an induction over T sessions and D vials on at most
// `workers` workers: no more workers than a session has blocks (a session
// can run only a block behind the one before it) nor than sessions; blocks
// of up to 16 steps, smaller where a session has few, so that the workers
// find blocks to share.
InductionSchedule inductionSchedule(std::int32_t T, std::int32_t D, int workers);

// How the induction tells its progress: once before the first session, and
// once at the head of every session, in the order t = 1..T. A caller that
// may be asked to stop (an interactive session's Ctrl-C) gives stopRequested:
// it is asked before a session begins, and once it answers true no further
// session is begun. The sessions already begun are finished, since each
// later one waits on the one before it; the tables are then complete only up
// to the last session begun, and the caller, which asked for the stop,
// discards them.
struct InductionProgress {
    std::function<void()> reset;
    std::function<void(std::int32_t t, std::int32_t T)> sessionStarted;
    std::function<bool()> stopRequested;
};

struct InductionSteps {
    // At the head of session t, on the worker that takes its first block.
    std::function<void(int worker, std::int32_t t)> beginSession;
    // Step (t, d), on the worker that takes its block. The steps of one
    // session run in order, one at a time, though not always on one worker.
    std::function<void(int worker, std::int32_t t, std::int32_t d)> step;
    // The last step of session t-1 that step (t, d) reads (d = 0: the head);
    // when not given, step (t-1, d).
    std::function<std::int32_t(std::int32_t t, std::int32_t d)> lastRead;
};

// Runs every step on the schedule's workers (the calling thread is worker 0;
// a worker whose thread cannot be started is simply not used) and returns
// how many took part.
int driveInduction(std::int32_t T, std::int32_t D, const InductionSchedule& schedule,
                   const InductionProgress& progress, const InductionSteps& steps);

}  // namespace vialpolicy
