// The result files' number formatting against the C library: for any double
// (every eight bytes of the input are one bit pattern), writeSixDigits must
// give the bytes of "%g", and writeInteger those of "%d" for any 32-bit integer
// (the first four bytes of each pattern).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "io/NumberText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at + sizeof(double) <= size; at += sizeof(double)) {
        double value = 0.0;
        std::memcpy(&value, data + at, sizeof value);
        char expected[64];
        const int length = std::snprintf(expected, sizeof expected, "%g", value);
        char text[vialpolicy::numberTextRoom];
        const char* end = vialpolicy::writeSixDigits(text, value);
        if (std::string_view(text, static_cast<std::size_t>(end - text)) !=
            std::string_view(expected, static_cast<std::size_t>(length))) {
            std::abort();
        }

        std::int32_t whole = 0;
        std::memcpy(&whole, data + at, sizeof whole);
        const int digits = std::snprintf(expected, sizeof expected, "%d", whole);
        end = vialpolicy::writeInteger(text, whole);
        if (std::string_view(text, static_cast<std::size_t>(end - text)) !=
            std::string_view(expected, static_cast<std::size_t>(digits))) {
            std::abort();
        }
    }
    return 0;
}
