#include "io/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace vialpolicy {

namespace {

// Puts a comma between every three digits of the run of digits that starts at first.
std::string groupDigits(const std::string& text, std::size_t first) {
    std::size_t end = first;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    std::string grouped = text.substr(0, first);
    for (std::size_t i = first; i < end; ++i) {
        if (i > first && (end - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += text[i];
    }
    grouped += text.substr(end);
    return grouped;
}

bool roundsToZero(const std::string& text) {
    for (char c : text) {
        if (c >= '1' && c <= '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

char* writeSixDigits(char* out, double value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    // The standard defines this form as printf's "%.6g" in the C locale, and
    // it is computed without the C library's general formatting machinery.
    return std::to_chars(out, out + numberTextRoom, value, std::chars_format::general, 6).ptr;
#else
    // Libraries without floating-point to_chars (some WebAssembly ones) ask the C library.
    const int length = std::snprintf(out, numberTextRoom, "%g", value);
    return out + (length > 0 ? length : 0);
#endif
}

char* writeInteger(char* out, std::int32_t value) { return std::to_chars(out, out + numberTextRoom, value).ptr; }

std::string roundTripText(double value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc{}) {
        return "nan";
    }
    return std::string(buffer, end);
#else
    return roundTripTextByPrintf(value);
#endif
}

namespace {

// A decimal with at most 17 significant digits: digits x 10^exponent.
struct ShortDecimal {
    std::uint64_t digits = 0;
    int exponent = 0;
};

// The value of a decimal as strtod reads it (correctly rounded).
double readDecimal(const ShortDecimal& decimal) {
    char text[48];
    std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(decimal.digits), decimal.exponent);
    return std::strtod(text, nullptr);
}

int digitCount(std::uint64_t digits) {
    int count = 1;
    while (digits >= 10) {
        digits /= 10;
        ++count;
    }
    return count;
}

// The shortest decimal that reads back as the positive finite value; among
// the shortest, the nearest to it. printf's "%.*e" gives the nearest decimal
// of each length; where the value's neighbours are unevenly far apart (at a
// power of two), the decimal one step to the other side of the value may
// read back when the nearest does not.
ShortDecimal shortestDecimal(double value) {
    for (int length = 1; length <= 17; ++length) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*e", length - 1, value);
        ShortDecimal nearest;
        const char* c = text;
        for (; *c != 'e'; ++c) {
            if (*c >= '0' && *c <= '9') {
                nearest.digits = nearest.digits * 10 + static_cast<std::uint64_t>(*c - '0');
            }
        }
        nearest.exponent = std::atoi(c + 1) - (length - 1);
        const double back = readDecimal(nearest);
        if (back == value) {
            return nearest;
        }
        // The neighbour of the same length on the other side, across a
        // power of ten where it lies there (999 above is 1000 -> 100e1; 100
        // below is 99 -> 999e-1).
        ShortDecimal other = nearest;
        other.digits = back < value ? nearest.digits + 1 : nearest.digits - 1;
        if (digitCount(other.digits) > length) {
            other.digits /= 10;
            ++other.exponent;
        } else if (digitCount(other.digits) < length || other.digits == 0) {
            other.digits = other.digits * 10 + 9;
            --other.exponent;
        }
        if (readDecimal(other) == value) {
            return other;
        }
    }
    // Seventeen digits always read back, so the loop returns.
    return ShortDecimal{};
}

}  // namespace

std::string roundTripTextByPrintf(double value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    std::string text = std::signbit(value) ? "-" : "";
    if (value == 0.0) {
        return text + "0";
    }
    const ShortDecimal decimal = shortestDecimal(std::fabs(value));
    const std::string digits = std::to_string(decimal.digits);
    const int length = static_cast<int>(digits.size());
    // Fixed notation where it is no longer than the scientific one (fixed on
    // a tie): for one digit from 0.001 to 10000; for more digits, from three
    // zeros after the point before the digits (0.00012) to five zeros after
    // them (1200000).
    const int lowest = length == 1 ? -3 : -(length + 3);
    const int highest = length == 1 ? 4 : 5;
    if (decimal.exponent >= lowest && decimal.exponent <= highest) {
        if (decimal.exponent >= 0) {
            // A whole number: its exact digits, which are the shortest ones
            // followed by zeros unless the zeros would not read back exactly.
            char whole[48];
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
            return text.append(whole);
        }
        const int point = length + decimal.exponent;  // digits before the point
        if (point > 0) {
            const auto before = static_cast<std::size_t>(point);
            return text.append(digits, 0, before).append(1, '.').append(digits, before);
        }
        return text.append("0.").append(static_cast<std::size_t>(-point), '0').append(digits);
    }
    const int exponent = decimal.exponent + length - 1;
    text.append(digits, 0, 1);
    if (length > 1) {
        text.append(1, '.').append(digits, 1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return text.append(tail);
}

std::string groupedFixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "n/a";
    }
    char buffer[400];  // the largest double has 309 digits before the point
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    if (text[0] == '-') {
        if (roundsToZero(text)) {
            text.erase(0, 1);
            return groupDigits(text, 0);
        }
        return groupDigits(text, 1);
    }
    return groupDigits(text, 0);
}

std::string signedGroupedFixed(double value, int decimals) {
    std::string text = groupedFixed(value, decimals);
    if (text != "n/a" && text[0] != '-' && !roundsToZero(text)) {
        text.insert(0, 1, '+');
    }
    return text;
}

std::string groupedInteger(std::int64_t value) {
    const std::string text = std::to_string(value);
    return groupDigits(text, text[0] == '-' ? 1 : 0);
}

}  // namespace vialpolicy
