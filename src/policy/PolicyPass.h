// A pass of the induction: several policies evaluated side by side, sharing
// every read of the kernels, each with sums of its own. The policies of a
// pass differ only in what decides at a later slot when the patient there
// finds no opened dose left; the stages (SlotStage.h, OpeningStage.h) are
// written once for every pass. The program's own pass carries the optimal
// and the greedy policy; a rule's pass carries up to eight rules.
#pragma once

#include <cstdint>

namespace vialpolicy {

// What decides at a later slot.
enum class SlotChoice {
    optimal,     // the option with more expected vaccinations; close on a tie, open if either is not a number
    alwaysOpen,  // the greedy policy
    fixed        // a rule: its own choice at each slot (FixedChoice)
};

// A fixed choice at one later slot. A rule opens or closes there whatever
// the values; the passes that bound a range of last opening slots from
// above (LastSlotSearch.h) leave the slots inside the range to the better
// option, as the optimal policy takes it.
enum FixedChoice : unsigned char {
    closesAtSlot = 0,
    opensAtSlot = 1,
    betterAtSlot = 2
};

// A pass names how many policies it carries, what decides for each
// (choiceOf(p), known when the stages are compiled, so that a policy that
// never closes forms no close sums), whether the vials opened are carried
// alongside the vaccinations (the vaccinations never read them, so they can
// be formed alone), and how many groups of lanes a stage advances at once.

// The program's pass: policy 0 is the optimal policy, policy 1 the greedy one.
struct OptimalAndGreedyPass {
    static constexpr int policies = 2;
    static constexpr int optimalPolicy = 0;
    static constexpr int greedyPolicy = 1;
    static constexpr bool carriesOpened = true;
    static constexpr int groupsAtOnce = 2;
    static constexpr SlotChoice choiceOf(int policy) {
        return policy == optimalPolicy ? SlotChoice::optimal : SlotChoice::alwaysOpen;
    }
};

// Rules side by side, each with its fixed choice at every slot.
template <int Rules, bool Opened>
struct RulePass {
    static constexpr int policies = Rules;
    static constexpr bool carriesOpened = Opened;
    static constexpr int groupsAtOnce = 1;
    static constexpr SlotChoice choiceOf(int) { return SlotChoice::fixed; }
};

}  // namespace vialpolicy
