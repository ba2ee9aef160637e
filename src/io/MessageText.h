// Names echoed in messages (paths, prefixes, column names) as text that a
// terminal shows as it is: a name holding a line end cannot make a message
// look like two, and one holding an escape sequence cannot steer the terminal.
// And the usage texts' paragraphs, wrapped to the terminal's width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vialpolicy {

// The text with every control character written as an escape: "\n", "\r",
// "\t", "\\" for the backslash itself, "\xHH" for the other control
// characters (C0, DEL, and C1 in UTF-8) and for bytes that are not UTF-8.
// Printable ASCII and well-formed UTF-8 letters stay as they are.
std::string printableText(std::string_view text);

// A value echoed back in a refusal: printableText of the text, or, for a
// text of more than 64 bytes, of its first 48 followed by "... (N
// characters)", so that a pasted page does not become the message.
std::string echoedValue(std::string_view text);
// The text broken at spaces into lines of at most `columns` characters (a
// word longer than that stands alone on its line), each line but the first
// led by `indent` spaces, each ending with a line end. The first line takes
// `first` characters less, for what stands before it.
std::string wrappedText(std::string_view text, std::size_t columns, std::size_t indent = 0,
                        std::size_t first = 0);

}  // namespace vialpolicy
