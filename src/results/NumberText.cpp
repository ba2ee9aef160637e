#include "results/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc{}) {
        return "nan";
    }
    return std::string(buffer, end);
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
