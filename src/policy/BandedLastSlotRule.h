// A last opening slot that depends on the session and the vials left: the
// sessions of the horizon cut into bands in calendar order, the vial counts
// 1..D into bands, and each cell of the two (a band of sessions by a band of
// vial counts) with a last slot c of its own. A patient at a later slot n who
// finds no opened dose left gets a new vial when n <= c of the cell of the
// session and the vials left unopened at that moment, and the clinic closes
// for the rest of the session otherwise: a card on the wall that the staff
// read as they go. With one cell, or every cell the same c, it is the last
// opening slot rule c.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vialpolicy {

struct BandedLastSlotRule {
    std::vector<std::int32_t> sessionsTo;  // each band's last session in calendar order, ascending; the last is T
    std::vector<std::int32_t> vialsTo;     // each band's largest vial count, ascending; the last is D
    std::vector<std::int32_t> lastSlot;    // [session band * vialsTo.size() + vial band]: c, M..N
};

// The cell of session `session` (calendar order, 1..T) with d vials left
// (1..D; 0, where no vial is left to open, reads the first band).
inline std::size_t bandedCell(const BandedLastSlotRule& rule, std::int32_t session, std::int32_t d) {
    const auto band = [](const std::vector<std::int32_t>& to, std::int32_t at) {
        const auto found = std::lower_bound(to.begin(), to.end(), at);
        return static_cast<std::size_t>(std::min(found - to.begin(), static_cast<std::ptrdiff_t>(to.size()) - 1));
    };
    return band(rule.sessionsTo, session) * rule.vialsTo.size() + band(rule.vialsTo, d);
}

}  // namespace vialpolicy
