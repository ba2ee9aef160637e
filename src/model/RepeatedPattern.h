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

// Entry i (0: the first session of the calendar) of a pattern of `length`
// entries repeated over the horizon, the last repetition cut short where the
// horizon ends: the session demand's shares and the deliveries alike.
inline std::size_t repeatedIndex(std::size_t length, std::size_t i) { return i % length; }

// The value of place i of the pattern repeated; the pattern is not empty.
template <typename Value>
const Value& repeatedEntry(const std::vector<Value>& pattern, std::size_t i) {
    return pattern[repeatedIndex(pattern.size(), i)];
}

}  // namespace vialpolicy
