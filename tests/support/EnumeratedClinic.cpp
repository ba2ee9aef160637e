#include "support/EnumeratedClinic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "model/ArrivalProfile.h"

namespace vialpolicy::testing {

TinyClinic tinyClinic(const ModelParameters& params) {
    ArrivalProfile profile;
    allocateArrivalProfile(profile, params);
    computeArrivalProfile(profile, params);
    TinyClinic clinic;
    clinic.T = params.Nses;
    clinic.D = params.IInv;
    clinic.V = params.VSize;
    clinic.N = params.Timeslot;
    clinic.M = params.hhat;
    clinic.K = params.keepOpen;
    clinic.q = params.returnProbability;
    clinic.openingSlotProb = profile.openingSlotProb;
    clinic.slotProb = profile.slotProb;
    // The deliveries: the list's entries in calendar order, repeated.
    clinic.C = params.IInv;
    if (!params.deliveries.empty()) {
        clinic.arriving.assign(static_cast<std::size_t>(params.Nses) + 1, 0);
        for (int i = 0; i < params.Nses; ++i) {
            const int a = params.deliveries[static_cast<std::size_t>(i) % params.deliveries.size()];
            clinic.arriving[static_cast<std::size_t>(params.Nses - i)] = a;
            clinic.C += a;
        }
    }
    if (params.storageLimit) {
        clinic.C = *params.storageLimit;
    }
    return clinic;
}

namespace {

// The state of the clinic between two slots of a session.
struct Moment {
    int d = 0;       // vials unopened
    int doses = 0;   // doses left in the vial in use (0: none in use, or empty)
    int age = 0;     // session ends the vial in use had passed when the session began
    bool closed = false;
    int turnedAway = 0;  // patients turned away in this session since it closed
};

// What the next session, t, opens with, from the vial in use at the end of
// the one before and the vials delivered in between.
Moment kept(const TinyClinic& c, const Moment& end, int t) {
    Moment next;
    next.d = end.d;
    if (t >= 1 && !c.arriving.empty()) {
        for (int a = 0; a < c.arriving[static_cast<std::size_t>(t)]; ++a) {
            if (next.d < c.C) {
                ++next.d;  // room for one more in the fridge
            }
        }
    }
    if (end.doses >= 1 && end.age + 1 <= c.K) {
        next.doses = end.doses;
        next.age = end.age + 1;
    }
    return next;
}

// The opening: demand patients served from the kept vial, then from new
// vials while they last. Returns the vaccinations; fills the vials opened.
int serveAtOpening(const TinyClinic& c, int demand, Moment& m, int& opened) {
    const int fromKept = std::min(m.doses, demand);
    m.doses -= fromKept;
    int given = fromKept;
    demand -= fromKept;
    while (demand > 0 && m.d > 0) {
        --m.d;
        ++opened;
        m.doses = c.V;
        m.age = 0;
        const int use = std::min(c.V, demand);
        m.doses -= use;
        demand -= use;
        given += use;
    }
    return given;  // the patients still waiting are turned away, not carried on
}

// A patient at a later slot: served from the vial in use, or the decision.
// Returns the vaccination (0 or 1); fills the vials opened.
int serveLater(const TinyClinic& c, bool opensVial, Moment& m, int& opened) {
    if (m.closed) {
        ++m.turnedAway;
        return 0;
    }
    if (m.doses >= 1) {
        --m.doses;
        return 1;
    }
    if (m.d >= 1 && opensVial) {
        --m.d;
        ++opened;
        m.doses = c.V - 1;
        m.age = 0;
        return 1;
    }
    m.closed = true;
    m.turnedAway = 1;
    return 0;
}

}  // namespace

ClinicExpectation sumOverPatterns(const TinyClinic& c, const FixedPolicy& opens, int t0, int d0) {
    return sumOverPatterns(c, StockPolicy([&opens](int t, int, int n) { return opens(t, n); }), t0, d0);
}

ClinicExpectation sumOverPatterns(const TinyClinic& c, const StockPolicy& opens, int t0, int d0) {
    // Bits of a pattern: the N slots of each session t0..1, then, when
    // patients come back, one bit for each of the (at most N-M) patients a
    // session can carry into each following one: the i-th carried patient
    // comes back when its bit is set. Bits beyond the patients carried sum
    // out.
    const int slotBits = t0 * c.N;
    const int returnBits = c.q > 0.0 ? (t0 - 1) * (c.N - c.M) : 0;
    const int bits = slotBits + returnBits;
    if (bits > 24) {
        throw std::invalid_argument("too many patterns to enumerate");
    }
    // A million patterns and more: the sums are kept in extended precision,
    // so that their rounding stays far below the comparison's tolerance.
    long double vaccinationSum = 0.0L;
    long double openedSum = 0.0L;
    for (std::uint64_t pattern = 0; pattern < (std::uint64_t{1} << bits); ++pattern) {
        const auto bit = [pattern](int i) { return ((pattern >> i) & 1U) != 0; };
        long double probability = 1.0L;
        for (int s = 0; s < t0; ++s) {
            const int t = t0 - s;
            for (int n = 1; n <= c.N; ++n) {
                const double p = n <= c.M ? c.openingSlotProb[static_cast<std::size_t>(t)]
                                          : c.slotProb[static_cast<std::size_t>(t)];
                probability *= bit(s * c.N + n - 1) ? static_cast<long double>(p) : 1.0L - p;
            }
        }
        for (int i = 0; i < returnBits; ++i) {
            probability *= bit(slotBits + i) ? static_cast<long double>(c.q) : 1.0L - c.q;
        }

        int vaccinations = 0;
        int opened = 0;
        Moment m;
        m.d = d0;
        int carried = 0;
        for (int s = 0; s < t0; ++s) {
            const int t = t0 - s;
            int demand = 0;
            for (int n = 1; n <= c.M; ++n) {
                demand += bit(s * c.N + n - 1) ? 1 : 0;
            }
            for (int i = 0; i < carried; ++i) {
                demand += bit(slotBits + (s - 1) * (c.N - c.M) + i) ? 1 : 0;
            }
            vaccinations += serveAtOpening(c, demand, m, opened);
            for (int n = c.M + 1; n <= c.N; ++n) {
                if (bit(s * c.N + n - 1)) {
                    vaccinations += serveLater(c, m.doses == 0 && !m.closed && m.d >= 1 && opens(t, m.d, n), m, opened);
                }
            }
            carried = c.q > 0.0 ? m.turnedAway : 0;
            m = kept(c, m, t - 1);
        }
        vaccinationSum += probability * vaccinations;
        openedSum += probability * opened;
    }
    return {static_cast<double>(vaccinationSum), static_cast<double>(openedSum)};
}

namespace {

// pa * a + pb * b; a near tie counts where it is reached.
TreeValue mix(double pa, const TreeValue& a, double pb, const TreeValue& b) {
    return {pa * a.vaccinations + pb * b.vaccinations, pa * a.opened + pb * b.opened,
            (pa > 0.0 && a.nearTie) || (pb > 0.0 && b.nearTie)};
}

TreeValue plus(int vaccinations, int opened, const TreeValue& rest) {
    return {vaccinations + rest.vaccinations, opened + rest.opened, rest.nearTie};
}

bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// The walk through one session t of the tree.
struct SessionWalk {
    ClinicTree& tree;
    const TinyClinic& c;
    int t;

    double p1() const { return c.openingSlotProb[static_cast<std::size_t>(t)]; }
    double p() const { return c.slotProb[static_cast<std::size_t>(t)]; }

    // Opening slot i onwards, a patients found so far.
    TreeValue openingSlot(const Moment& start, int j, int i, int a) {
        if (i > c.M) {
            return returning(start, j, 0, a);
        }
        return mix(1.0 - p1(), openingSlot(start, j, i + 1, a), p1(), openingSlot(start, j, i + 1, a + 1));
    }

    // Carried patient i onwards, demand patients waiting so far.
    TreeValue returning(const Moment& start, int j, int i, int demand) {
        if (i == j) {
            Moment m = start;
            int opened = 0;
            const int given = serveAtOpening(c, demand, m, opened);
            return plus(given, opened, laterSlot(m, c.M + 1));
        }
        return mix(1.0 - c.q, returning(start, j, i + 1, demand), c.q, returning(start, j, i + 1, demand + 1));
    }

    // Later slot n onwards.
    TreeValue laterSlot(const Moment& m, int n) {
        if (n > c.N) {
            const Moment next = kept(c, m, t - 1);
            return valueAtOpening(tree, t - 1, next.d, next.doses, next.age, m.turnedAway);
        }
        const TreeValue empty = laterSlot(m, n + 1);
        return mix(1.0 - p(), empty, p(), patientAt(m, n));
    }

    // A patient at later slot n.
    TreeValue patientAt(const Moment& m, int n) {
        if (m.closed || m.doses >= 1 || m.d == 0) {
            Moment after = m;
            int opened = 0;
            const int given = serveLater(c, false, after, opened);
            return plus(given, opened, laterSlot(after, n + 1));
        }
        // No dose and a vial left: the decision.
        Moment opening = m;
        int opened = 0;
        const int given = serveLater(c, true, opening, opened);
        const TreeValue open = plus(given, opened, laterSlot(opening, n + 1));
        Moment closing = m;
        int none = 0;
        serveLater(c, false, closing, none);
        const TreeValue close = laterSlot(closing, n + 1);

        const bool tie = nearlyEqual(open.vaccinations, close.vaccinations);
        const bool opens = tree.fixed ? tree.fixed(t, n) : !(close.vaccinations >= open.vaccinations);
        const auto key = std::make_tuple(t, m.d, n);
        const auto seen = tree.decisions.find(key);
        if (seen == tree.decisions.end()) {
            tree.decisions[key] = {open.vaccinations, close.vaccinations, opens, tie && !tree.fixed, true};
        } else {
            SlotDecisionSeen& s = seen->second;
            s.sameEverywhere = s.sameEverywhere && nearlyEqual(s.open, open.vaccinations) &&
                               nearlyEqual(s.close, close.vaccinations) && (s.nearTie || s.opens == opens);
        }
        TreeValue chosen = opens ? open : close;
        chosen.nearTie = chosen.nearTie || (tie && !tree.fixed);
        return chosen;
    }
};

}  // namespace

ClinicTree optimalTree(const TinyClinic& clinic) {
    ClinicTree tree;
    tree.clinic = &clinic;
    return tree;
}

ClinicTree fixedTree(const TinyClinic& clinic, FixedPolicy opens) {
    ClinicTree tree;
    tree.clinic = &clinic;
    tree.fixed = std::move(opens);
    return tree;
}

TreeValue valueAtOpening(ClinicTree& tree, int t, int d, int e, int g, int j) {
    if (t == 0) {
        return {};  // after the horizon
    }
    const auto key = std::make_tuple(t, d, e, g, j);
    const auto known = tree.openings.find(key);
    if (known != tree.openings.end()) {
        return known->second;
    }
    const TinyClinic& c = *tree.clinic;
    Moment start;
    start.d = d;
    start.doses = e;
    start.age = g;
    SessionWalk walk{tree, c, t};
    const TreeValue value = walk.openingSlot(start, c.q > 0.0 ? j : 0, 1, 0);
    tree.openings[key] = value;
    return value;
}

}  // namespace vialpolicy::testing
