/*
 * Turns the option's text into shares by counting in whole units of 10^-k, so that stepping and
 * the search for 1 are exact, and makes doubles only at the end, from decimal text. The fault
 * check then takes those shares and puts each scaled demand through the acceptance check for
 * arguments.
 */
#include "run/DemandRange.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "io/NumberText.h"
#include "run/ArgumentAcceptance.h"
#include "run/CommandLine.h"

namespace vialpolicy {

namespace {

// The most decimals a share may have.
constexpr std::size_t mostDecimals = 6;

// A decimal number, digits with at most one point among them: its digits
// and how many of them follow the point.
struct Decimal {
    std::int64_t digits = 0;
    std::size_t decimals = 0;
};

// Signs, blanks, exponents and a second point are refused, as is a point without digits; "5." and
// ".5" are read.
std::optional<Decimal> readDecimal(std::string_view text) {
    Decimal d;
    bool point = false;
    std::size_t count = 0;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            // Leading zeros count too. Twelve digits scaled by at most 10^6 stay below 10^18,
            // which fits the 64-bit units of parseDemandRange.
            if (++count > 12) {
                return std::nullopt;
            }
            d.digits = d.digits * 10 + (c - '0');
            d.decimals += point ? 1 : 0;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0 || d.decimals > mostDecimals) {
        return std::nullopt;
    }
    return d;
}

std::int64_t powerOfTen(std::size_t k) {
    std::int64_t p = 1;
    for (std::size_t i = 0; i < k; ++i) {
        p *= 10;
    }
    return p;
}

// The double nearest units / 10^k, read from its decimal text.
double shareOf(std::int64_t units, std::size_t k) {
    const std::int64_t scale = powerOfTen(k);
    std::string text = std::to_string(units / scale);
    if (k > 0) {
        std::string fraction = std::to_string(units % scale);
        // Restores the zeros the remainder lost: 105 units at k = 2 give "1" and "05", hence 1.05
        // and not 1.5.
        fraction.insert(0, k - fraction.size(), '0');
        text += "." + fraction;
    }
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace

bool parseDemandRange(std::string_view text, std::vector<double>& shares, std::string* err) {
    const std::size_t comma = text.find(',');
    const std::optional<Decimal> low = comma == std::string_view::npos ? std::nullopt : readDecimal(text.substr(0, comma));
    const std::optional<Decimal> high =
        comma == std::string_view::npos ? std::nullopt : readDecimal(text.substr(comma + 1));
    if (!low || !high) {
        *err = std::string(demandRangeOption) + " takes LOW,HIGH: two decimal numbers (at most " +
               std::to_string(mostDecimals) + " decimals), the true demand's lowest and highest share of the estimate";
        return false;
    }
    // Both ends are brought to the same k, at least 1 so that a step of 0.1 is a whole number of
    // units. "0.75,1" gives k = 2, units 75 to 100 and step 10: 75, 85, 95, then 100 added below
    // as the estimate itself.
    const std::size_t k = std::max<std::size_t>({low->decimals, high->decimals, 1});
    const std::int64_t lowUnits = low->digits * powerOfTen(k - low->decimals);
    const std::int64_t highUnits = high->digits * powerOfTen(k - high->decimals);
    const std::int64_t step = powerOfTen(k - 1);
    if (lowUnits <= 0 || lowUnits > highUnits) {
        *err = std::string(demandRangeOption) + " takes LOW,HIGH with 0 < LOW <= HIGH";
        return false;
    }
    // One place is kept for the share 1, so the steps alone may give 200. Checked before the loop,
    // this also bounds the list.
    if ((highUnits - lowUnits) / step + 1 > demandRangeMostShares - 1) {
        *err = std::string(demandRangeOption) + " gives at most " + std::to_string(demandRangeMostShares) +
               " shares (LOW, LOW + 0.1, ... up to HIGH, and 1)";
        return false;
    }
    std::vector<std::int64_t> units;
    for (std::int64_t u = lowUnits; u <= highUnits; u += step) {
        units.push_back(u);
    }
    const std::int64_t one = powerOfTen(k);
    if (std::find(units.begin(), units.end(), one) == units.end()) {
        units.push_back(one);
        std::sort(units.begin(), units.end());
    }
    // Reached only once the text is accepted; a refused range leaves the caller's shares as they
    // were.
    shares.clear();
    for (const std::int64_t u : units) {
        shares.push_back(shareOf(u, k));
    }
    return true;
}

std::string demandShareText(double share) { return roundTripText(share); }

std::optional<std::string> findDemandRangeFault(const ModelParameters& params, const std::vector<double>& shares) {
    for (const double share : shares) {
        // A fresh copy for each share, so the scalings do not build up and the caller's parameters
        // stay unchanged.
        ModelParameters at = params;
        at.TDem = params.TDem * share;
        if (const std::optional<ArgumentFault> fault = findArgumentFault(at)) {
            return std::string(demandRangeOption) + ": at " + demandShareText(share) +
                   " times the expected patients, " + describeArgumentFault("", *fault);
        }
    }
    return std::nullopt;
}

}  // namespace vialpolicy
