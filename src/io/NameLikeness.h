// How alike two names are, for naming the option or column a user most
// likely meant by a word that is none of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vialpolicy {

// A name's letters and digits, in lower case: "Keep_Open", "keep-open" and
// "keep open" all give "keepopen".
std::string letterKey(std::string_view name);

// The edits (a letter added, dropped, changed, or two neighbours swapped)
// that turn one text into the other.
std::size_t editDistance(std::string_view a, std::string_view b);

}  // namespace vialpolicy
