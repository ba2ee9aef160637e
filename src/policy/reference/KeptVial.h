// The vial a session leaves for the next one. The doses left in the vial in
// use at the end of a session are kept while the vial has passed at most K
// session ends (K = keepOpen); after that, and at the end of the horizon,
// they are lost. A kept vial is given out before any new vial is opened, so
// at most one opened vial holds doses at any time.
#pragma once

#include <cstdint>

namespace vialpolicy {

// What the next session opens with: e doses in the kept vial (0: none) that
// has passed g session ends (g = 0 when e = 0).
struct KeptVial {
    std::int64_t doses = 0;  // e
    std::int64_t ends = 0;   // g
};

// keep(r, h): a session ends with r doses in the vial in use, a vial that had
// passed h session ends when the session began (0 for a vial opened in it).
inline KeptVial keep(std::int64_t r, std::int64_t h, std::int64_t K) {
    if (r >= 1 && h + 1 <= K) {
        return {r, h + 1};
    }
    return {0, 0};
}

}  // namespace vialpolicy
