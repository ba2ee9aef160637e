// Text to number, as the command line reads its arguments: the longest
// leading piece of the text that forms a decimal number is used and the rest
// is ignored; a text that does not begin with a number reads as zero.
#pragma once

#include <cstdint>
#include <string_view>

namespace vialpolicy {

// White space, an optional sign, decimal digits; clamped to the 32-bit range.
std::int32_t convertInteger(std::string_view text);

// White space, an optional sign, digits with an optional "." and fraction, an
// optional exponent. The point is "." whatever the locale. Too large a value
// gives an infinity, too small a one zero or the nearest subnormal.
double convertReal(std::string_view text);

// The leading piece of text that convertReal reads (without the white space
// before it), empty when the text does not begin with a number.
std::string_view realNumberPrefix(std::string_view text);

// The whole text as one decimal number, as the options read theirs: no
// white space, nothing after the number, the same rounding as convertReal.
// False, with value unchanged, for anything else.
bool readWholeReal(std::string_view text, double& value);

}  // namespace vialpolicy
