// Numbers as text: exact for files that programs read back, rounded and
// grouped for pages that people read.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace vialpolicy {

// The shortest decimal text that reads back as the same double ("0.1",
// "12.345678901234567", "1e-07"); "nan", "inf" or "-inf" when not finite.
std::string roundTripText(double value);

// The same text as roundTripText, found through the C library alone ("%.*e"
// and strtod): what roundTripText uses where the standard library has no
// floating-point to_chars (the WebAssembly build's).
std::string roundTripTextByPrintf(double value);

// Room that one number written by writeSixDigits or writeInteger may take.
inline constexpr std::size_t numberTextRoom = 32;

// Writes value as "%g" does, six significant digits ("99.9997", "1.234e-05",
// "1e+06"), which is also what a standard stream writes for a double with
// its default settings in the classic locale. Writes at most numberTextRoom
// bytes at out and returns the end.
char* writeSixDigits(char* out, double value);

// Plain decimal digits, with a minus sign when negative.
char* writeInteger(char* out, std::int32_t value);

// Fixed decimals with a comma between groups of three digits before the point
// ("1,234.57"). A value that rounds to zero has no minus sign. Values that are
// not finite read "n/a".
std::string groupedFixed(double value, int decimals);

// As groupedFixed, with a "+" in front of a value that rounds above zero.
std::string signedGroupedFixed(double value, int decimals);

// A whole number with grouped digits ("12,345").
std::string groupedInteger(std::int64_t value);

// The whole text as one whole decimal number within Integer's range ("12",
// "007", "+5", and "-3" for a signed type) and nothing else: no white space,
// nothing after the digits, a sign only right before a digit. What counts
// and indices are read with, so that a typing slip does not quietly become
// another number; the "+" as every number of an option may have one. False,
// with value unchanged, for anything else.
template <typename Integer>
bool readWholeNumber(std::string_view text, Integer& value) {
    if (text.size() >= 2 && text[0] == '+' && text[1] >= '0' && text[1] <= '9') {
        text.remove_prefix(1);
    }
    Integer read{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return false;
    }
    value = read;
    return true;
}

}  // namespace vialpolicy
