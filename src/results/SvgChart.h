// Pieces shared by the charts of the report: the scale of an axis with
// round tick values, and text made safe for markup.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vialpolicy {

// Round tick values covering [low, high], about count of them, with the
// axis stretched to the first and last tick.
struct AxisTicks {
    double low = 0.0;
    double high = 1.0;
    std::vector<double> values;
};

AxisTicks roundTicks(double low, double high, int count);

// Whole-number ticks from first to last (first <= last), at most about count:
// the multiples of a step of 1, 2 or 5 times a power of ten, and first itself
// when it does not crowd the next tick.
std::vector<long long> wholeTicks(long long first, long long last, int count);

// Escapes &, <, >, " and ' for use in markup and attribute values.
std::string escapeMarkup(std::string_view text);

// A range of whole numbers as "from–to" with grouped digits, or one number when to == from.
std::string rangeText(long long from, long long to);

// A coordinate in SVG user units, two decimals.
std::string coordinate(double value);

}  // namespace vialpolicy
