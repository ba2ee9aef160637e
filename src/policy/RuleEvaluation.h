// The expectations of a clinic rule (ClinicRules.h) over the horizon, by the
// same backward induction, from the same rearranged kernels and through the
// same stage bodies (SlotStage.h, OpeningStage.h) as the program's pass of
// the optimal and the greedy policy: a pass of rules side by side, each
// deciding at a later slot by its own fixed choice in place of the
// comparison of the two options (see BackwardInduction.h for why the values
// are exact). So the rule that always opens (c = N, or f = 0) gives the
// greedy policy's values bit for bit.
//
// A rule carries two expectations (vaccinations and vials opened); the
// vaccinations never read the vials, so they can be formed alone.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/DenseTable.h"
#include "model/KernelTables.h"
#include "model/ModelParameters.h"
#include "model/TableShapes.h"
#include "policy/BandedLastSlotRule.h"
#include "policy/ClinicRules.h"
#include "policy/Expectations.h"
#include "policy/InductionKernels.h"
#include "policy/OpeningTable.h"
#include "policy/SessionWork.h"

namespace vialpolicy {

// The two expectations of one rule at a moment of the horizon.
using RuleExpectations = PolicyExpectations;

// How many rules one pass of the induction evaluates side by side: they
// share every read of the kernels, each with sums of its own.
inline constexpr int rulesInFlight = 8;

// What one rule of a pass keeps: its openings of sessions t-1 and t, its
// work of the session being evaluated, and its rows of choices at each
// slot: one for each kernel set (a rule that may read the session's slot
// probability), or one for each cell of a banded rule.
struct RuleState {
    OpeningTable openings;              // [t % 2][d][state], rows in order (OpeningRows)
    PolicySessionWork work;
    PolicyStepWork step;
    Table2<unsigned char> opens;        // [row][n]: a FixedChoice
};

// Sized once and reused for every pass of a run.
struct RuleWorkspace {
    std::vector<RuleState> rule;  // rulesInFlight of them, or as many as created
    std::vector<double> doses;    // r as a double (fillDosesLeft)
    OpeningRows rows;             // where each rule's openings of sessions t-1 and t lie: in order
};

// The bytes of the workspace for a run's parameters, saturating, and its
// creation (tables zero-filled): `rules` rules side by side, each with
// choiceRows rows of choices (the kernel sets for evaluateClinicRules and
// evaluateLastSlotRanges, the cells of the rule, and one rule, for
// evaluateBandedLastSlotRule). Creation throws std::bad_alloc when memory
// cannot be had.
std::uint64_t ruleWorkspaceBytes(const ModelParameters& params, std::int32_t choiceRows, int rules = rulesInFlight);
void allocateRuleWorkspace(RuleWorkspace& workspace, const ModelParameters& params, std::int32_t choiceRows,
                           int rules = rulesInFlight);

// Each rule's expected vaccinations and vials opened with the full stock at
// the opening of the first session (t = T, d = D, nobody carried over), in
// passes of up to rulesInFlight rules; zeros when T < 1 or D < 1. kernels
// are computed and rearranged is the rearranged set of each of its kernel
// sets (prepareInduction). Without withOpened only the vaccinations are
// formed (the same bits; less work) and every opened is 0. Each rule's
// values are the same bits whichever rules share its pass. stopRequested,
// when given, is asked before every session of a pass, as the induction
// asks it (InductionDriver.h); once it says yes the values are not whole
// and the caller discards them.
std::vector<RuleExpectations> evaluateClinicRules(const std::vector<ClinicRule>& rules, const ModelParameters& params,
                                                  const KernelTables& kernels,
                                                  const std::vector<InductionKernels>& rearranged,
                                                  RuleWorkspace& workspace, bool withOpened = true,
                                                  const std::function<bool()>& stopRequested = {});

// A range of last opening slots, lowest..highest (M <= lowest <= highest
// <= N): the policy that opens at the later slots up to lowest, closes after
// highest, and between them takes the option with more expected
// vaccinations, as the optimal policy does. Every last opening slot c of the
// range is one of the policies it chooses among, so in exact arithmetic its
// expected vaccinations are at least each of theirs (LastSlotSearch.h says
// how far rounding can take the two apart); a range of one slot is the rule
// itself, and gives its vaccinations bit for bit.
struct LastSlotRange {
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
};

// Each range's expected vaccinations with the full stock at the opening of
// the first session, in passes of up to rulesInFlight ranges, as
// evaluateClinicRules forms a rule's without its vials opened.
std::vector<double> evaluateLastSlotRanges(const std::vector<LastSlotRange>& ranges, const ModelParameters& params,
                                           const KernelTables& kernels,
                                           const std::vector<InductionKernels>& rearranged,
                                           RuleWorkspace& workspace, const std::function<bool()>& stopRequested = {});

// A policy of last opening slots that may change with the session and the
// vials left: a few ranges (LastSlotRange, one slot for a rule), and at each
// step the range that decides there. Every policy above is one: a rule c is
// the range c..c everywhere, a banded rule its cells' slots, the optimal
// policy the range M..N, the optimal policy's close thresholds followed as a
// rule the slot of each (session, vials left).
struct SteppedLastSlotRanges {
    std::vector<LastSlotRange> ranges;
    // The range that decides at step (t sessions to go, d vials left), an
    // index into ranges; not given: the first everywhere.
    std::function<std::size_t(std::int32_t t, std::int32_t d)> rangeAt;
};

// Each policy's expected vaccinations with the full stock at the opening of
// the first session, in passes of up to rulesInFlight policies, as
// evaluateLastSlotRanges forms a range's: a policy whose ranges are all one
// c gives the rule c bit for bit, and one with the ranges of a banded rule's
// cells the banded rule's vaccinations bit for bit, whichever policies share
// its pass. The workspace holds a row of choices for as many ranges as the
// policy with the most has.
std::vector<double> evaluateSteppedLastSlotRanges(const std::vector<SteppedLastSlotRanges>& policies,
                                                  const ModelParameters& params, const KernelTables& kernels,
                                                  const std::vector<InductionKernels>& rearranged,
                                                  RuleWorkspace& workspace,
                                                  const std::function<bool()>& stopRequested = {});

// Each banded rule's expected vaccinations and vials opened with the full
// stock at the opening of the first session, in passes of up to
// rulesInFlight rules, the slot stage at step (t, d) taking the choices of
// the cell of session T-t+1 and d vials left (zeros when T < 1 or D < 1).
// The stages are those of every rule, so a banded rule whose cells all hold
// c gives the last opening slot rule c bit for bit, whichever rules share
// its pass. The workspace holds a row of choices for each cell of the rule
// with the most, and as many rules as a pass compiles (rulesInFlight for
// more than four, one for one alone). stopRequested as above.
std::vector<RuleExpectations> evaluateBandedLastSlotRules(const std::vector<BandedLastSlotRule>& rules,
                                                          const ModelParameters& params, const KernelTables& kernels,
                                                          const std::vector<InductionKernels>& rearranged,
                                                          RuleWorkspace& workspace,
                                                          const std::function<bool()>& stopRequested = {});
RuleExpectations evaluateBandedLastSlotRule(const BandedLastSlotRule& rule, const ModelParameters& params,
                                           const KernelTables& kernels,
                                           const std::vector<InductionKernels>& rearranged,
                                           RuleWorkspace& workspace, const std::function<bool()>& stopRequested = {});

// One rule alone.
RuleExpectations evaluateClinicRule(const ClinicRule& rule, const ModelParameters& params,
                                    const KernelTables& kernels, const std::vector<InductionKernels>& rearranged,
                                    RuleWorkspace& workspace, bool withOpened = true);

}  // namespace vialpolicy
