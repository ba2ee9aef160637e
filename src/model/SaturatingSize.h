// Byte counts of tables sized from the command line: products that would
// overflow 64 bits stick at the largest value instead of wrapping.
#pragma once

#include <cstdint>
#include <limits>

namespace vialpolicy {

inline std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return product;
}

inline std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return sum;
}

}  // namespace vialpolicy
