// The command line's number conversions against the C library: for any
// bytes, convertInteger and convertReal must give what strtol and strtod, in
// the "C" locale, give for the leading piece of the text that forms a
// decimal number, that piece being found here on its own.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "run/ArgumentConversion.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// Number of leading blanks.
std::size_t blanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) {
        ++i;
    }
    return i;
}

std::size_t digitsFrom(std::string_view text, std::size_t i) {
    std::size_t end = i;
    while (end < text.size() && isDecimalDigit(text[end])) {
        ++end;
    }
    return end - i;
}

// [sign] digits, after the blanks; empty when no digit follows.
std::string integerPiece(std::string_view text) {
    const std::string_view rest = text.substr(blanks(text));
    const std::size_t sign = !rest.empty() && (rest[0] == '+' || rest[0] == '-') ? 1 : 0;
    const std::size_t digits = digitsFrom(rest, sign);
    return digits == 0 ? std::string() : std::string(rest.substr(0, sign + digits));
}

// [sign] (digits [. digits] | . digits) [(e|E) [sign] digits], after the
// blanks; empty when the mantissa has no digit. An exponent letter without
// digits after it is not part of the number.
std::string realPiece(std::string_view text) {
    const std::string_view rest = text.substr(blanks(text));
    std::size_t i = !rest.empty() && (rest[0] == '+' || rest[0] == '-') ? 1 : 0;
    const std::size_t whole = digitsFrom(rest, i);
    i += whole;
    std::size_t fraction = 0;
    if (i < rest.size() && rest[i] == '.') {
        fraction = digitsFrom(rest, i + 1);
        i += 1 + fraction;
    }
    if (whole + fraction == 0) {
        return {};
    }
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < rest.size() && (rest[e] == '+' || rest[e] == '-')) {
            ++e;
        }
        const std::size_t exponent = digitsFrom(rest, e);
        if (exponent > 0) {
            i = e + exponent;
        }
    }
    return std::string(rest.substr(0, i));
}

std::int32_t expectedInteger(const std::string& piece) {
    if (piece.empty()) {
        return 0;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(piece.c_str(), &end, 10);
    if (end != piece.c_str() + piece.size()) {
        std::abort();  // the piece is a whole decimal integer
    }
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

double expectedReal(const std::string& piece) {
    if (piece.empty()) {
        return 0.0;
    }
    char* end = nullptr;
    const double value = std::strtod(piece.c_str(), &end);
    if (end != piece.c_str() + piece.size()) {
        std::abort();  // the piece is a whole decimal number
    }
    return value;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (vialpolicy::convertInteger(text) != expectedInteger(integerPiece(text))) {
        std::abort();
    }
    const std::string piece = realPiece(text);
    if (!sameBits(vialpolicy::convertReal(text), expectedReal(piece))) {
        std::abort();
    }
    if (vialpolicy::realNumberPrefix(text) != piece) {
        std::abort();
    }
    return 0;
}
