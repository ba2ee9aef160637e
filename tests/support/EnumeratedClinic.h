// A tiny clinic played slot by slot, from what the clinic does, without the
// induction's formulas or its kernels: every slot of every session filled or
// not, each with its own probability, and every turned-away patient back or
// not. The expected values it gives are the yardstick for the term-by-term
// reference on clinics small enough to enumerate (T <= 3, N <= 5, V <= 4).
//
// The clinic, as it is played here:
// - At the opening of a session the patients of the opening slots and those
//   turned away in the session before who come back (each with probability
//   q) are served together: from the kept vial first, then from as many new
//   vials as they need, as far as the vials left reach; patients beyond that
//   are turned away and not carried on.
// - The doses left in the vial in use serve the later slots in order. A
//   patient who finds no dose meets the decision: open a new vial (if one is
//   left) or close, turning away that patient and every later arrival of the
//   session, all of whom are carried to the next opening.
// - At the end of a session the vial in use is kept if doses are left and it
//   has passed at most K session ends with this one; otherwise, and at the end
//   of the horizon, its doses are lost.
// - Just before a session opens its delivery arrives, as many vials of it as
//   the fridge still has room for beside the unopened ones. A session that
//   starts the sum (an opening state of the tables) has had its delivery.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

#include "model/ModelParameters.h"

namespace vialpolicy::testing {

struct TinyClinic {
    int T = 0;  // sessions; t counts sessions to go, t = T the first
    int D = 0;  // vials in stock at the start
    int V = 0;  // doses per vial
    int N = 0;  // slots per session
    int M = 0;  // opening slots
    int K = 0;  // session ends a kept vial may pass
    double q = 0.0;                    // probability that a turned-away patient comes back
    std::vector<double> openingSlotProb;  // [t], t = 1..T: an opening slot holds a patient
    std::vector<double> slotProb;         // [t]: a later slot holds a patient
    // Vials delivered just before session t opens, [t] for t = 0..T (empty:
    // none), and the most unopened vials the fridge holds: a delivery brings
    // only what fits.
    std::vector<int> arriving;
    int C = 0;
};

// The clinic of a run, with the slot probabilities of its arrival profile.
TinyClinic tinyClinic(const ModelParameters& params);

struct ClinicExpectation {
    double vaccinations = 0.0;
    double opened = 0.0;  // new vials opened
};

// A fixed policy: whether the patient at later slot n of session t who finds
// no dose gets a new vial (asked only when one is left).
using FixedPolicy = std::function<bool(int t, int n)>;

// A fixed policy that also reads the vials left unopened when the patient
// finds no dose (d >= 1), as a card on the wall does.
using StockPolicy = std::function<bool(int t, int d, int n)>;

// The expectations from the opening of session t with d vials unopened,
// nobody carried and no kept vial, to the end of the horizon, under a fixed
// policy: a plain sum over every arrival pattern of sessions t..1 (and every
// pattern of returns), each played as the clinic plays it.
ClinicExpectation sumOverPatterns(const TinyClinic& clinic, const FixedPolicy& opens, int t, int d);
ClinicExpectation sumOverPatterns(const TinyClinic& clinic, const StockPolicy& opens, int t, int d);

// What an opening state leads to under the optimal policy (or a fixed one),
// as an expectimax over the tree of slot outcomes.
struct TreeValue {
    double vaccinations = 0.0;
    double opened = 0.0;
    // A decision reached with positive probability whose two options are
    // equal in expected vaccinations up to rounding: closing wins a tie, but
    // which side of the tie rounding puts the options is not the clinic's, so
    // the vials opened may differ from another evaluation's.
    bool nearTie = false;
};

// The decision at later slot n of session t with d >= 1 vials unopened,
// with the expected vaccinations of each option, the patient at n included.
struct SlotDecisionSeen {
    double open = 0.0;
    double close = 0.0;
    bool opens = false;
    bool nearTie = false;
    bool sameEverywhere = true;  // every history reaching it saw the same values
};

// The optimal policy maximises the expected vaccinations over the rest of
// the horizon and closes on a tie. It decides on what is known: the tree
// branches on every slot's outcome in turn, and a decision's two options are
// valued over the subtrees below it. The subtree below the opening of a
// session depends on the past only through what the session opens with (the
// vials left, the kept vial and its age, the patients carried), since slots
// fill independently; such subtrees are valued once. Within a session the
// tree is walked whole.
struct ClinicTree {
    const TinyClinic* clinic = nullptr;
    FixedPolicy fixed;  // empty: the optimal policy
    std::map<std::tuple<int, int, int, int, int>, TreeValue> openings;  // (t, d, e, g, j)
    std::map<std::tuple<int, int, int>, SlotDecisionSeen> decisions;    // (t, d, n)
};

ClinicTree optimalTree(const TinyClinic& clinic);
ClinicTree fixedTree(const TinyClinic& clinic, FixedPolicy opens);

// The opening of session t with d vials unopened, a kept vial of e doses
// that has passed g session ends, and j turned-away patients carried over.
TreeValue valueAtOpening(ClinicTree& tree, int t, int d, int e, int g, int j);

}  // namespace vialpolicy::testing
