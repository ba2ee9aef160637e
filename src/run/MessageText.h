// Texts that come from outside (a path, a grid's column name) shown inside
// a program's one-line messages: a line end or another control character in
// them would break the line or forge a message of its own, so each is shown
// as an escape instead.
#pragma once

#include <string>
#include <string_view>

namespace vialpolicy {

// The text with "\n", "\r" and "\t" written as those two characters, and
// every other control character (below 0x20, and 0x7f) as "\xHH". A
// backslash is written twice, so that the text shown stands for one text
// only. Bytes from 0x80 on (the letters of UTF-8 names) are kept.
std::string printable(std::string_view text);

}  // namespace vialpolicy
