/*
 * Turns simulated horizons into a CSV table, a set of figures and a readable summary. The horizons
 * come either as whole outcomes or as columns; both go through figuresOf, which asks for one
 * quantity at a time and has spreadOf reduce it to mean, standard error and percentiles, so the
 * two forms follow the same arithmetic. The summary then lays those figures out in columns whose
 * widths are settled before the first row is written. A stock-out session of 0 means the stock
 * lasted, and such horizons are left out of that quantity's spread.
 */
#include "results/SimulationSummary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace vialpolicy {

namespace {

// The values must be sorted ascending and not empty. With 250 values and percent 5, the whole
// hundreds give 2 * 5 = 10 and the remaining 50 give (250 + 99) / 100 = 3, so the place is 13, the
// ceiling of 12.5. Places count from 1, hence the index place - 1.
std::int64_t nearestRank(std::vector<std::int64_t>& sorted, std::int64_t percent) {
    const std::int64_t count = static_cast<std::int64_t>(sorted.size());
    // ceil(percent * count / 100), without overflow for any count a vector holds.
    const std::int64_t place = std::max<std::int64_t>(1, count / 100 * percent + ((count % 100) * percent + 99) / 100);
    return sorted[static_cast<std::size_t>(place - 1)];
}

void appendInteger(std::string& text, std::int64_t value) {
    // The longest 64-bit integer takes 20 characters with its sign, so to_chars cannot run out of
    // room here.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

// Fixed decimals, independent of the locale; "n/a" when not finite.
std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "n/a";
    }
    // The largest double has 309 digits before the point, which leaves ample room for a sign, the
    // point and the few decimals asked for in this file.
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
    // True when the text holds nothing but zeros, a point and a minus, so the value rounded to
    // zero: -0.00001 with 4 decimals gives "-0.0000", which becomes "0.0000".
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

// The cells of one row of the spread table: name, mean, standard error and
// the three percentiles.
using SpreadCells = std::array<std::string, 6>;

// Without values the mean and the error read "n/a", while the percentile cells show whatever
// QuantitySpread starts with; a caller should look at the count before printing such a row.
SpreadCells spreadCells(const std::string& name, const QuantitySpread& spread) {
    return {name,
            fixed(spread.mean, 4),
            fixed(spread.standardError, 4),
            std::to_string(spread.percentile5),
            std::to_string(spread.percentile50),
            std::to_string(spread.percentile95)};
}

// Each column as wide as its usual width or its widest cell with two spaces
// in front, whichever is more, so that columns never run together however
// many digits a value has; the usual numbers keep the usual layout.
struct SpreadLayout {
    // A mean of 123456789.1234 has 14 characters, so fit widens its column from 14 to 16.
    std::array<std::size_t, 6> widths{20, 14, 12, 10, 10, 10};

    // Widths only grow. Every row to be printed must be fitted before the first append, or the
    // rows already written would stand in narrower columns than the later ones.
    void fit(const SpreadCells& cells) {
        widths[0] = std::max(widths[0], cells[0].size() + 1);
        for (std::size_t c = 1; c < cells.size(); ++c) {
            widths[c] = std::max(widths[c], cells[c].size() + 2);
        }
    }
    // The name is aligned left and the numbers right, so that decimals of equal length line up.
    void append(std::string& text, const SpreadCells& cells) const {
        text += padRight(cells[0], widths[0]);
        for (std::size_t c = 1; c < cells.size(); ++c) {
            text += padLeft(cells[c], widths[c]);
        }
        text += '\n';
    }
};

}  // namespace

// No values give a count of 0, NaN for mean and error, and percentiles left at their initial
// values. A single value has a mean and percentiles but no standard error.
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
        // The sample variance, with count - 1 as divisor, over the count gives the variance of the
        // mean. For 2, 4 and 6 the squares sum to 8, and the square root of 8 / 2 / 3 is about
        // 1.155.
        spread.standardError = std::sqrt(squares / (count - 1.0) / count);
    } else {
        spread.standardError = std::numeric_limits<double>::quiet_NaN();
    }
    // Sorts a copy, so the caller's values keep their horizon order.
    std::vector<std::int64_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    spread.percentile5 = nearestRank(sorted, 5);
    spread.percentile50 = nearestRank(sorted, 50);
    spread.percentile95 = nearestRank(sorted, 95);
    return spread;
}

std::string simulationTable(const std::vector<HorizonOutcome>& outcomes, std::int32_t vialSize) {
    std::string text = "horizon,vaccinations,vials_opened,doses_wasted,turned_away,stock_out_session\n";
    // A guess of 32 characters a row to save reallocations; longer rows merely make the text grow.
    text.reserve(text.size() + outcomes.size() * 32);
    std::int64_t horizon = 0;
    // Horizons are numbered from 1 by their place in the vector, so the caller's order decides
    // which number each one gets.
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
        // The cell stays empty when the stock lasted, so a reader of the table does not take 0 for
        // a session.
        if (outcome.stockOutSession != 0) {
            appendInteger(text, outcome.stockOutSession);
        }
        text += '\n';
    }
    return text;
}

namespace {

enum class Quantity { vaccinations, vialsOpened, dosesWasted, turnedAway, stockOutSession };

// The figures from a way to fill one quantity's values, in horizon order,
// into a vector used again for each: the horizons are not copied whole.
template <typename Fill>
SimulationFigures figuresOf(std::size_t count, std::int32_t vialSize, std::optional<double> demand, Fill fill) {
    SimulationFigures figures;
    figures.horizons = static_cast<std::int64_t>(count);
    // The length is set here, but a fill may also replace the vector, so each fill must leave
    // exactly one value per horizon.
    std::vector<std::int64_t> values(count);
    fill(Quantity::vaccinations, values);
    figures.vaccinations = spreadOf(values);
    // The totals are summed again because spreadOf hands back only the mean; the wastage factor
    // below is a ratio of totals.
    double vaccinations = 0.0;
    for (const std::int64_t value : values) {
        vaccinations += static_cast<double>(value);
    }
    fill(Quantity::vialsOpened, values);
    figures.vialsOpened = spreadOf(values);
    double vialsOpened = 0.0;
    for (const std::int64_t value : values) {
        vialsOpened += static_cast<double>(value);
    }
    fill(Quantity::dosesWasted, values);
    figures.dosesWasted = spreadOf(values);
    fill(Quantity::turnedAway, values);
    figures.turnedAway = spreadOf(values);
    fill(Quantity::stockOutSession, values);
    // Drops the horizons whose stock lasted. From sessions 0, 7, 0 and 9 the spread covers 7 and
    // 9: its mean is 8, and its count, 2, is the number of horizons that ran out.
    values.erase(std::remove(values.begin(), values.end(), 0), values.end());
    figures.stockOutSession = spreadOf(values);
    if (count > 0) {
        // Ratios of the totals, which are the ratios of the means: the
        // planners' figures of the expectations the horizons estimate.
        const double dosesOpened = static_cast<double>(vialSize) * vialsOpened;
        figures.anyOpened = vialsOpened > 0.0;
        // With no vial opened the factor stays unset, which the summary words as "no vial opened".
        // Otherwise 10 vials of 10 doses and 80 vaccinations give 100 / 80 = 1.25.
        if (figures.anyOpened) {
            figures.wastageFactor = dosesOpened / vaccinations;
        }
        if (demand) {
            // Not held at zero: the mean of a sample can lie above the expected patients, and the
            // result is then negative.
            figures.unvaccinated = *demand - vaccinations / static_cast<double>(count);
        }
    }
    return figures;
}

// Returns a reference into columns, which must stay alive while it is used. The stock-out case
// leaves the switch for the final return, so that every path returns a column.
const std::vector<std::int64_t>& columnOf(const HorizonColumns& columns, Quantity quantity) {
    switch (quantity) {
        case Quantity::vaccinations:
            return columns.vaccinations;
        case Quantity::vialsOpened:
            return columns.vialsOpened;
        case Quantity::dosesWasted:
            return columns.dosesWasted;
        case Quantity::turnedAway:
            return columns.turnedAway;
        case Quantity::stockOutSession:
            break;
    }
    return columns.stockOutSession;
}

SimulationFigures figuresOfOutcomes(const std::vector<HorizonOutcome>& outcomes, std::int32_t vialSize,
                                    std::optional<double> demand) {
    return figuresOf(outcomes.size(), vialSize, demand, [&](Quantity quantity, std::vector<std::int64_t>& values) {
        values.resize(outcomes.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const HorizonOutcome& o = outcomes[i];
            // The last branch takes whatever was not matched before it, so a quantity added to the
            // enum needs its own test here as well as its case in columnOf.
            values[i] = quantity == Quantity::vaccinations  ? o.vaccinations
                        : quantity == Quantity::vialsOpened ? o.vialsOpened
                        : quantity == Quantity::dosesWasted ? o.dosesWasted(vialSize)
                        : quantity == Quantity::turnedAway  ? o.turnedAway
                                                            : static_cast<std::int64_t>(o.stockOutSession);
        }
    });
}

}  // namespace

// The number of horizons is taken from the vaccinations column, so the other columns must be of
// the same length. Each fill copies one column, and the caller's columns stay unchanged when the
// stock-out zeros are erased.
SimulationFigures simulationFigures(const HorizonColumns& columns, std::int32_t vialSize,
                                    std::optional<double> demand) {
    return figuresOf(columns.vaccinations.size(), vialSize, demand,
                     [&](Quantity quantity, std::vector<std::int64_t>& values) { values = columnOf(columns, quantity); });
}

std::string simulationSummary(const std::vector<HorizonOutcome>& outcomes, std::int32_t vialSize,
                              const std::string& policyName, std::uint64_t seed, std::optional<double> demand) {
    const std::size_t count = outcomes.size();
    const SimulationFigures figures = figuresOfOutcomes(outcomes, vialSize, demand);
    std::string text = std::to_string(count) + (count == 1 ? " horizon" : " horizons") + " of the " + policyName +
                       " policy, seed " + std::to_string(seed) + "\n\n";
    const SpreadCells header{"per horizon", "mean", "std. error", "5th pct", "median", "95th pct"};
    const std::vector<SpreadCells> rows{spreadCells("vaccinations", figures.vaccinations),
                                        spreadCells("vials opened", figures.vialsOpened),
                                        spreadCells("doses wasted", figures.dosesWasted),
                                        spreadCells("turned away", figures.turnedAway)};
    const std::int64_t stockOuts = figures.stockOutSession.count;
    const SpreadCells stockOutRow = spreadCells("stock-out session", figures.stockOutSession);

    SpreadLayout layout;
    layout.fit(header);
    for (const SpreadCells& cells : rows) {
        layout.fit(cells);
    }
    // The stock-out row counts towards the widths only when it is printed; it uses the same
    // layout, so it lines up with the table above although text stands between them.
    if (stockOuts > 0) {
        layout.fit(stockOutRow);
    }
    layout.append(text, header);
    for (const SpreadCells& cells : rows) {
        layout.append(text, cells);
    }
    // These are the conditions under which figuresOf sets unvaccinated, so it can be read below
    // without a test; the wastage factor may still be missing and is tested.
    if (demand && count > 0) {
        text += "\nwastage factor      " +
                (figures.wastageFactor ? fixed(*figures.wastageFactor, 4) : std::string("no vial opened")) +
                "  (doses opened per dose given: the ratio of the means)\n";
        text += "not vaccinated      " + fixed(*figures.unvaccinated, 4) + "  (the expected patients, " +
                fixed(*demand, 4) + ", less the mean vaccinations)\n";
    }
    text += '\n';
    if (stockOuts == 0) {
        text += "The stock lasted to the end of every horizon.\n";
    } else {
        // At least one horizon ran out here, so count is not zero in the division. With 3 of 40
        // horizons the share reads 7.50%.
        text += "The stock ran out in " + std::to_string(stockOuts) + " of " + std::to_string(count) +
                " horizons (" + fixed(100.0 * static_cast<double>(stockOuts) / static_cast<double>(count), 2) +
                "%); the session it ran out in (1 = first), over those:\n";
        layout.append(text, stockOutRow);
    }
    text += "\nPercentiles are nearest rank: the P-th is the value at place ceil(P/100 x horizons)\n"
            "of the values sorted ascending.\n";
    return text;
}

std::string stockOutShares(const std::vector<std::uint64_t>& stockOuts, std::size_t horizons) {
    std::string text = "\nsessions opened with no vial in stock (a stock-out), share of the horizons:\n"
                       "session    share\n";
    // Sessions are indexed from 1 and element 0 is passed over, so a vector for T sessions holds T
    // + 1 elements; an empty one gives the heading alone.
    for (std::size_t session = 1; session < stockOuts.size(); ++session) {
        // With no horizons the share is given as 0 instead of dividing by zero.
        const double share =
            horizons > 0 ? static_cast<double>(stockOuts[session]) / static_cast<double>(horizons) : 0.0;
        std::string number = std::to_string(session);
        // Pads to the 7 characters of the heading "session"; a longer number is written in full,
        // since a negative pad would wrap round in unsigned arithmetic.
        number.insert(0, number.size() < 7 ? 7 - number.size() : 0, ' ');
        text += number + "   " + fixed(share, 4) + "\n";
    }
    return text;
}

}  // namespace vialpolicy
