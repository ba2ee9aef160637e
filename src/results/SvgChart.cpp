#include "results/SvgChart.h"

#include <cmath>
#include <cstdio>

#include "io/NumberText.h"

namespace vialpolicy {

AxisTicks roundTicks(double low, double high, int count) {
    AxisTicks ticks;
    if (!(high > low)) {
        high = low + 1.0;  // a flat series still gets an axis of some height
    }
    // The step is 1, 2 or 5 times a power of ten, the smallest giving at most count steps.
    const double raw = (high - low) / static_cast<double>(count);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power * 10.0;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (power * factor >= raw) {
            step = power * factor;
            break;
        }
    }
    ticks.low = std::floor(low / step) * step;
    ticks.high = std::ceil(high / step) * step;
    const auto steps = static_cast<long long>(std::llround((ticks.high - ticks.low) / step));
    for (long long i = 0; i <= steps; ++i) {
        ticks.values.push_back(ticks.low + static_cast<double>(i) * step);
    }
    return ticks;
}

std::vector<long long> wholeTicks(long long first, long long last, int count) {
    std::vector<long long> values;
    const long long span = last - first;
    long long step = 1;
    for (long long power = 1; step * count < span; power *= 10) {
        for (long long factor : {1, 2, 5}) {
            step = power * factor;
            if (step * count >= span) {
                break;
            }
        }
    }
    // Ticks at the multiples of the step, and at the first value too when
    // it stands at least three quarters of a step from the next one: 1, 5, 10
    // reads cleanly, 1, 2, 4 crowds its first two labels.
    const long long firstMultiple = first % step == 0 ? first : (first / step + 1) * step;
    if (first < firstMultiple && 4 * (firstMultiple - first) >= 3 * step) {
        values.push_back(first);
    }
    for (long long value = firstMultiple; value <= last; value += step) {
        values.push_back(value);
    }
    if (values.empty()) {
        values.push_back(first);
    }
    return values;
}

std::string escapeMarkup(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string rangeText(long long from, long long to) {
    std::string text = groupedInteger(from);
    if (to > from) {
        text += "\xe2\x80\x93" + groupedInteger(to);  // an en dash
    }
    return text;
}

std::string coordinate(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

}  // namespace vialpolicy
