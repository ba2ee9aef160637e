// The backward induction over sessions to go, for both policies: the
// program's own evaluation. It keeps only what the induction still reads:
// the opening tables of the sessions in flight, the slot values of the
// current and the previous vial count, the continuation sums of the current
// session, and, for the outputs, the values at the opening of every session
// with nobody carried over and the close threshold.
//
// Why its numbers are the same bytes as the term-by-term evaluation
// (src/policy/reference/), read this before changing any of it. It holds for
// the one body of each stage (SlotStage.h, OpeningStage.h) and so for every
// pass built on it: this one (the optimal and the greedy policy) and the
// rule passes (RuleEvaluation.h, whose reference is the term-by-term
// evaluation with the rule's choice in place of the optimal comparison).
// - Same terms, same order. Every sum receives the terms that the
//   term-by-term form adds to it, in the same order, each term formed by the
//   same operations on the same values (Expectations.h holds them, once for
//   every stage, the reference included). Sums that several entries share
//   (the continuation after an opening, for each vials-left and doses-left
//   pair and each age of the vial in use) are formed once and read many
//   times: the same value each time.
// - Policies side by side. A pass evaluates several policies at once; each
//   has sums of its own, and no sum of one policy reads another's, so the
//   number of policies in a pass, their order and what decides for the
//   others change no value. What decides at a later slot acts only after
//   the option sums are complete: the optimal comparison (close on a tie,
//   open when either value is not a number), always open, or a rule's fixed
//   choice. An option no policy of a pass takes at any slot of a group is not
//   formed (a policy that always opens has no close sums); its sums would
//   not be read.
// - Vaccinations alone. The vaccination sums never read a vial sum, so a
//   pass that leaves the vials out forms the same vaccination bits.
// - Skipped and padded terms. A term left out is one whose weight is exactly
//   +0.0 (a return weight of a count that cannot come back, a slot outside
//   a lane group's range, a carried count a slot does not track). Its factor
//   is finite and non-negative, which the numerical-range check of the
//   kernels guarantees for every run that proceeds, so the term is +0.0 and
//   adding it leaves a sum unchanged (a sum of non-negative terms from +0.0
//   is never -0.0). A lane group padded past the last slot adds such zeros,
//   and so does a lane group that runs over the range of a neighbouring one.
// - When nobody turned away comes back, the entry of an opening for carried
//   count j receives only the terms of b = 0 (the others have return weight
//   +0.0); entries whose weight for b = 0 has the same bits receive the same
//   operations on the same values, so each value is formed once and copied.
// - Lanes are element-wise IEEE arithmetic: a group of slots (or leftover
//   counts) held side by side in vector registers computes each lane exactly
//   as the scalar sum would, whichever number of groups advance together.
//   No operation is contracted into a fused multiply-add (-ffp-contract=off
//   on every target).
// - Several workers compute different entries, each from final values (see
//   InductionDriver.h); no sum is split between them.
// - Leftover counts above N-M read the sums of r = N-M where nothing is
//   kept: the extra k-terms have weight zero and no later slot is left for
//   m-terms, so the values are the same.
// - Kept vials. Where the doses left at a session's end are kept, the k-term
//   of a continuation for r doses left reads the next opening with r-k doses
//   kept, so each r has a k-part of its own, formed term by term in
//   ascending k; where they are not (no vial kept, or a vial at its last
//   session), every k-term reads the one opening with nothing kept, and the
//   running sum over k is the k-part of every r, as above. Every age of the
//   vial in use has sums of its own; the m-terms, which do not depend on the
//   age, are formed alike for each and added onto that age's own k-part.
//   An opening with a kept vial has nobody carried over: its entry receives
//   the terms of j = b = 0, a ascending, each times the return weight of
//   nobody carried (exactly 1), as the term-by-term form multiplies it.
// - Deliveries. Every read of the next session's openings is at the vials
//   the session boundary gives (SessionBoundary.h, min(d + A, C)), the same
//   entry the term-by-term form reads at arrive(t-1, d); only the index
//   moves, never a term or its order. Where vials are delivered the steps run
//   at d = 0 as well: the open option is not formed (no vial to open), every
//   policy takes the close sums, the greedy one with sums of its own formed
//   over its own openings in the same ascending j, and the opening stage
//   runs as for d >= 1 with no dose at hand (A = 0, its weight the table's
//   own tail entry). Without deliveries nothing of this runs.
#pragma once

#include <cstdint>
#include <vector>

#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "model/TableShapes.h"
#include "policy/Expectations.h"
#include "policy/InductionDriver.h"
#include "policy/InductionKernels.h"
#include "policy/OpeningTable.h"
#include "policy/PolicyPass.h"
#include "policy/ResultTables.h"
#include "policy/SessionWork.h"
#include "policy/SlotDecisions.h"

namespace vialpolicy {

// What one worker keeps while it evaluates a step.
struct InductionWorker {
    PolicyStepWork policy[OptimalAndGreedyPass::policies];  // [OptimalAndGreedyPass::optimalPolicy], [greedyPolicy]
    std::vector<unsigned char> opens;  // [n]: the optimal choice of the current step, when decisions are kept
};

// What a session under way keeps from one step to the next.
struct InductionSession {
    PolicySessionWork policy[OptimalAndGreedyPass::policies];
    // The blocks of rows of the session before it given back so far.
    std::uint64_t blocksReleased = 0;
};

struct InductionWorkspace {
    InductionSchedule schedule;
    bool keepDecisions = false;  // fill decisions as well
    std::vector<InductionKernels> rearranged;  // one per kernel set
    std::vector<InductionWorker> worker;
    std::vector<InductionSession> session;  // [t % (sessionsInFlight + 1)]
    // Each policy's openings of the sessions in flight, [t % (sessionsInFlight + 1)],
    // their rows in blocks that both policies' tables number alike.
    OpeningTable openings[OptimalAndGreedyPass::policies];
    OpeningRows rows;
    // The blocks no session holds, a stack of block numbers (block 0, the
    // zeros of session 0, is never on it).
    std::vector<std::uint32_t> freeBlocks;
    std::vector<double> doses;  // r as a double (fillDosesLeft)
    SlotDecisions decisions;    // the optimal choice at every (t, d, n), when kept
};

// How many workers an evaluation of these parameters gains from, at most
// `workers`: one for every so many slot terms of work (a worker started for
// less costs more than it saves), and no more than the schedule can keep busy.
int inductionWorkersFor(const ModelParameters& params, int workers);

// The bytes of the result tables and of the workspace for the given number
// of kernel sets and workers (with keepDecisions, the optimal choice at every
// slot of every step as well), saturating; and their creation, zero-filled,
// in the same order. Creation throws std::bad_alloc when memory cannot be had.
std::uint64_t inductionBytes(const ModelParameters& params, std::int32_t kernelSets, int workers, bool keepDecisions);
void allocateInduction(InductionWorkspace& workspace, ResultTables& results, const ModelParameters& params,
                       std::int32_t kernelSets, int workers, bool keepDecisions);

// Rearranges the computed kernels for the induction; call after computeKernelTables.
void prepareInduction(InductionWorkspace& workspace, const KernelTables& kernels, const ModelParameters& params);

// Fills the result tables from the computed kernels.
void runInductionSweep(const ModelParameters& params, const KernelTables& kernels, InductionWorkspace& workspace,
                       ResultTables& results, const InductionProgress& progress);

}  // namespace vialpolicy
