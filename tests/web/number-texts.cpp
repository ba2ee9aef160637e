// The number texts of the result files and of the pages and tables, for a
// fixed set of 2.4 million doubles, so that two builds can be compared: the native one
// (floating-point to_chars) and the WebAssembly one (the C library's printf
// and strtod). Prints the number of values and a hash of each kind of text;
// with --list, every value's bits and texts, one line each.
//
// The values are made from bits alone (no random distribution and no
// mathematical library), so that every build forms the very same doubles.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "io/NumberText.h"

namespace {

double fromBits(std::uint64_t bits) {
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint64_t toBits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Where the random values start in the list.
std::size_t firstRandom = 0;

std::vector<double> values() {
    std::vector<double> list;
    // Every power of two, and its neighbours.
    for (std::uint64_t exponent = 0; exponent < 2047; ++exponent) {
        const std::uint64_t bits = exponent << 52;
        list.insert(list.end(), {fromBits(bits), fromBits(bits + 1), fromBits(bits == 0 ? 0 : bits - 1)});
    }
    // Powers of ten from exact products, and their neighbours: the switches
    // between fixed and scientific notation and the six-digit roundings.
    double power = 1.0;
    for (int e = 0; e <= 22; ++e, power *= 10.0) {
        for (double centre : {power, 1.0 / power, 9.999995 * power, 9.999995 / power, 0.9999995 * power}) {
            const std::uint64_t bits = toBits(centre);
            for (std::uint64_t step = 0; step < 4; ++step) {
                list.insert(list.end(), {fromBits(bits + step), fromBits(bits - step)});
            }
        }
    }
    // Random bit patterns (every exponent and the subnormals), and random
    // values of the size a run writes (exponents 2^-40 to 2^40).
    firstRandom = list.size();
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 400000; ++i) {
        const std::uint64_t bits = random();
        if ((bits >> 52 & 0x7ff) != 0x7ff) {
            list.push_back(fromBits(bits));
        }
        const std::uint64_t mantissa = random() & ((std::uint64_t{1} << 52) - 1);
        const std::uint64_t exponent = 1023 - 40 + random() % 81;
        list.push_back(fromBits(exponent << 52 | mantissa));
        list.push_back(fromBits(random() & ((std::uint64_t{1} << 52) - 1)));  // subnormal
    }
    return list;
}

// FNV-1a, 64 bits, over every text followed by a line end.
struct Hash {
    std::uint64_t state = 14695981039346656037ull;
    void add(std::string_view text) {
        for (char c : text) {
            state = (state ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        state = (state ^ '\n') * 1099511628211ull;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool list = argc > 1 && std::string_view(argv[1]) == "--list";
    Hash sixDigits;
    Hash shortest;
    const std::vector<double> all = values();
    std::size_t shortTexts = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // The shortest text through the C library takes up to seventeen
        // printf and strtod calls: every special value, one random in 16.
        const bool withShortest = i < firstRandom || i % 16 == 0;
        for (double signed_ : {all[i], -all[i]}) {
            char text[vialpolicy::numberTextRoom];
            const std::string six(text, vialpolicy::writeSixDigits(text, signed_));
            const std::string exact = withShortest ? vialpolicy::roundTripText(signed_) : "";
            sixDigits.add(six);
            if (withShortest) {
                shortest.add(exact);
                ++shortTexts;
            }
            if (list) {
                std::printf("%016llx %s %s\n", static_cast<unsigned long long>(toBits(signed_)), six.c_str(),
                            exact.c_str());
            }
        }
    }
    std::printf("%zu values: six digits %016llx; %zu of them: shortest %016llx\n", 2 * all.size(),
                static_cast<unsigned long long>(sixDigits.state), shortTexts,
                static_cast<unsigned long long>(shortest.state));
    return 0;
}
