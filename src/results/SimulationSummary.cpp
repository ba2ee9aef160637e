#include "results/SimulationSummary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace vialpolicy {

namespace {

std::int64_t nearestRank(std::vector<std::int64_t>& sorted, std::int64_t percent) {
    const std::int64_t count = static_cast<std::int64_t>(sorted.size());
    // ceil(percent * count / 100), without overflow for any count a vector holds.
    const std::int64_t place = std::max<std::int64_t>(1, count / 100 * percent + ((count % 100) * percent + 99) / 100);
    return sorted[static_cast<std::size_t>(place - 1)];
}

void appendInteger(std::string& text, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

// Fixed decimals, independent of the locale; "n/a" when not finite.
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "n/a";
    }
    char digits[400];
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    std::string text(digits, result.ptr);
#else
    // Without floating-point to_chars: the same digits, which the standard
    // defines as printf's "%.*f" in the C locale.
    const int length = std::snprintf(digits, sizeof digits, "%.*f", decimals, value);
    std::string text(digits, static_cast<std::size_t>(length > 0 ? length : 0));
#endif
    if (text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, text[0] == '-' ? 1 : 0);  // no minus sign on a zero
    }
    return text;
}

std::string padLeft(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string padRight(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void appendSpreadRow(std::string& text, const std::string& name, const QuantitySpread& spread) {
    text += padRight(name, 20);
    text += padLeft(fixed(spread.mean, 4), 14);
    text += padLeft(fixed(spread.standardError, 4), 12);
    text += padLeft(std::to_string(spread.percentile5), 10);
    text += padLeft(std::to_string(spread.percentile50), 10);
    text += padLeft(std::to_string(spread.percentile95), 10);
    text += '\n';
}

}  // namespace

QuantitySpread spreadOf(const std::vector<std::int64_t>& values) {
    QuantitySpread spread;
    spread.count = static_cast<std::int64_t>(values.size());
    if (values.empty()) {
        spread.mean = std::numeric_limits<double>::quiet_NaN();
        spread.standardError = std::numeric_limits<double>::quiet_NaN();
        return spread;
    }
    const double count = static_cast<double>(values.size());
    double sum = 0.0;
    for (const std::int64_t value : values) {
        sum += static_cast<double>(value);
    }
    spread.mean = sum / count;
    if (values.size() >= 2) {
        double squares = 0.0;
        for (const std::int64_t value : values) {
            const double deviation = static_cast<double>(value) - spread.mean;
            squares += deviation * deviation;
        }
        spread.standardError = std::sqrt(squares / (count - 1.0) / count);
    } else {
        spread.standardError = std::numeric_limits<double>::quiet_NaN();
    }
    std::vector<std::int64_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    spread.percentile5 = nearestRank(sorted, 5);
    spread.percentile50 = nearestRank(sorted, 50);
    spread.percentile95 = nearestRank(sorted, 95);
    return spread;
}

std::string simulationTable(const std::vector<HorizonOutcome>& outcomes, std::int32_t vialSize) {
    std::string text = "horizon,vaccinations,vials_opened,doses_wasted,turned_away,stock_out_session\n";
    text.reserve(text.size() + outcomes.size() * 32);
    std::int64_t horizon = 0;
    for (const HorizonOutcome& outcome : outcomes) {
        appendInteger(text, ++horizon);
        text += ',';
        appendInteger(text, outcome.vaccinations);
        text += ',';
        appendInteger(text, outcome.vialsOpened);
        text += ',';
        appendInteger(text, outcome.dosesWasted(vialSize));
        text += ',';
        appendInteger(text, outcome.turnedAway);
        text += ',';
        if (outcome.stockOutSession != 0) {
            appendInteger(text, outcome.stockOutSession);
        }
        text += '\n';
    }
    return text;
}

std::string simulationSummary(const std::vector<HorizonOutcome>& outcomes, std::int32_t vialSize,
                              const std::string& policyName, std::uint64_t seed) {
    const std::size_t count = outcomes.size();
    std::vector<std::int64_t> values(count);
    std::string text = std::to_string(count) + (count == 1 ? " horizon" : " horizons") + " of the " + policyName +
                       " policy, seed " + std::to_string(seed) + "\n\n";
    text += padRight("per horizon", 20) + padLeft("mean", 14) + padLeft("std. error", 12) + padLeft("5th pct", 10) +
            padLeft("median", 10) + padLeft("95th pct", 10) + "\n";

    const auto row = [&](const std::string& name, auto value) {
        for (std::size_t i = 0; i < count; ++i) {
            values[i] = value(outcomes[i]);
        }
        appendSpreadRow(text, name, spreadOf(values));
    };
    row("vaccinations", [](const HorizonOutcome& o) { return o.vaccinations; });
    row("vials opened", [](const HorizonOutcome& o) { return o.vialsOpened; });
    row("doses wasted", [vialSize](const HorizonOutcome& o) { return o.dosesWasted(vialSize); });
    row("turned away", [](const HorizonOutcome& o) { return o.turnedAway; });

    std::vector<std::int64_t> stockOut;
    for (const HorizonOutcome& outcome : outcomes) {
        if (outcome.stockOutSession != 0) {
            stockOut.push_back(outcome.stockOutSession);
        }
    }
    text += '\n';
    if (stockOut.empty()) {
        text += "The stock lasted to the end of every horizon.\n";
    } else {
        text += "The stock ran out in " + std::to_string(stockOut.size()) + " of " + std::to_string(count) +
                " horizons (" + fixed(100.0 * static_cast<double>(stockOut.size()) / static_cast<double>(count), 2) +
                "%); the session it ran out in (1 = first), over those:\n";
        appendSpreadRow(text, "stock-out session", spreadOf(stockOut));
    }
    text += "\nPercentiles are nearest rank: the P-th is the value at place ceil(P/100 x horizons)\n"
            "of the values sorted ascending.\n";
    return text;
}

}  // namespace vialpolicy
