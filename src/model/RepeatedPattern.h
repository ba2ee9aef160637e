// A list given for every session of the horizon, or as a shorter pattern
// that repeats over the sessions ("1,1,1,2": every fourth session twice as
// busy), its last repetition cut short when the sessions are not a whole
// number of them. Read through this, a pattern is the list written out: the
// same values in the same places, so every sum over the sessions takes the
// same terms in the same order.
#pragma once

#include <cstddef>
#include <vector>

namespace vialpolicy {

// The value of place i (0 = first session of the calendar) of the pattern
// repeated; the pattern is not empty.
template <typename Value>
const Value& repeatedEntry(const std::vector<Value>& pattern, std::size_t i) {
    return pattern[i % pattern.size()];
}

}  // namespace vialpolicy
