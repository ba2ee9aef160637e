/*
 * Builds the text of a sweep's CSV table: its header, evaluated rows and refused rows, along with
 * the fingerprint that ties shards to their grid. The column flags choose optional blocks of
 * results, and the same flags must be passed for the header and every row, because cells are
 * matched to names by position alone. SweepMerge reads these lines back, relying on the row index
 * coming first and the fingerprint last. Nothing is kept between calls.
 */
#include "results/SweepTable.h"

#include <algorithm>

#include "io/CsvText.h"
#include "io/NumberText.h"
#include "results/PlannerFigures.h"

namespace vialpolicy {

// Hashes the grid's bytes with 64-bit FNV-1a and puts the row count before it, which the merge
// uses to find missing rows. The result holds no comma or quote, as the merge needs when it cuts
// off the last field. Changing the hash keeps new shards from merging with existing ones.
std::string gridFingerprint(std::string_view gridText, std::int64_t rows) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : gridText) {
        // The cast keeps a byte above 127 from being sign-extended into the upper bits of the hash
        // where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex(16, '0');
    // Filled from the last digit backwards, so leading zeros stay: a hash of 0x2f gives fourteen
    // zeros and then 2f.
    for (int i = 15; i >= 0; --i) {
        hex[static_cast<std::size_t>(i)] = digits[hash & 0xf];
        hash >>= 4;
    }
    return std::to_string(rows) + ':' + hex;
}

// The smallest stocks whose expected vaccinations reach the target share,
// empty when not even the full stock does.
constexpr std::array<std::string_view, 2> sweepVialsToOrderNames{"optimal_vials_to_order", "greedy_vials_to_order"};

// The order here is a contract with sweepRowLine, which appends its values block by block in the
// same sequence; a new column needs a change in both. The policy names stay first because the
// merge takes the first of them as the start of the results.
std::vector<std::string_view> sweepResultNames(const SweepColumns& columns) {
    std::vector<std::string_view> names(sweepPolicyNames.begin(), sweepPolicyNames.end());
    const auto add = [&names](const auto& more) { names.insert(names.end(), more.begin(), more.end()); };
    if (columns.rules) {
        add(sweepRuleNames);
    }
    add(sweepFigureNames);
    if (columns.rules) {
        add(sweepRuleFigureNames);
    }
    if (columns.costs) {
        add(sweepCostNames);
        if (columns.rules) {
            add(sweepRuleCostNames);
        }
    }
    if (columns.demands) {
        add(sweepDemandNames);
        if (columns.rules) {
            add(sweepRuleDemandNames);
        }
    }
    if (columns.vialsToOrder) {
        add(sweepVialsToOrderNames);
    }
    return names;
}

// A non-empty fingerprint goes into the last column's name, after an equals sign, so that a shard
// without rows still names its grid.
std::string sweepHeaderLine(const std::vector<std::string>& gridColumns, const SweepColumns& columns,
                            std::string_view fingerprint) {
    std::string line(sweepRowColumn);
    for (const std::string& column : gridColumns) {
        line += ',';
        line += carriedField(column);
    }
    for (std::string_view name : sweepResultNames(columns)) {
        line += ',';
        line += name;
    }
    if (!fingerprint.empty()) {
        line += ',';
        line += sweepFingerprintColumn;
        line += '=';
        line += fingerprint;
    }
    return line + '\n';
}

std::string sweepRowLine(std::int64_t index, const std::vector<std::string>& fields, const SweepColumns& columns,
                         const SweepRowResults& results, std::string_view fingerprint) {
    std::string line = std::to_string(index);
    for (const std::string& field : fields) {
        line += ',';
        line += carriedField(field);
    }
    const auto add = [&line](double value) { line += ',' + roundTripText(value); };
    const PolicySummary& o = results.summary.optimal;
    const PolicySummary& g = results.summary.greedy;
    // Each measure is written for the optimal policy and then the greedy one; sweepPolicyNames has
    // to list them alike.
    for (double value : {o.vaccinations, g.vaccinations, o.vialsOpened, g.vialsOpened, o.dosesWasted, g.dosesWasted,
                         o.wastageRate, g.wastageRate}) {
        add(value);
    }
    const PolicySummary& b = results.bestLastSlot.summary;
    if (columns.rules) {
        line += ',' + std::to_string(results.bestLastSlot.lastSlot);
        for (double value : {b.vaccinations, b.vialsOpened, b.dosesWasted}) {
            add(value);
        }
    }
    // Costs only where the table has them: a price given without them is not written.
    const std::optional<double> price = columns.costs ? results.pricePerDose : std::nullopt;
    const PlannerFigures optimal = plannerFigures(o, results.demand, price);
    const PlannerFigures greedy = plannerFigures(g, results.demand, price);
    const PlannerFigures best = plannerFigures(b, results.demand, price);
    for (double value : {optimal.wastageFactor, greedy.wastageFactor, optimal.unvaccinated, greedy.unvaccinated}) {
        add(value);
    }
    if (columns.rules) {
        add(best.wastageFactor);
        add(best.unvaccinated);
    }
    if (columns.costs) {
        // A row without a price has empty cost cells.
        const auto cost = [&line, &add](const std::optional<double>& value) {
            if (value) {
                add(*value);
            } else {
                line += ',';
            }
        };
        cost(optimal.costPerVaccination);
        cost(greedy.costPerVaccination);
        cost(optimal.costOfDosesWasted);
        cost(greedy.costOfDosesWasted);
        if (columns.rules) {
            cost(best.costPerVaccination);
            cost(best.costOfDosesWasted);
        }
    }
    if (columns.demands) {
        line += ',' + std::to_string(results.robustLastSlot);
        add(results.worstShares.robust);
        add(results.worstShares.estimateOptimal);
        if (columns.rules) {
            // An absent share is written as 1, whereas an absent cost leaves its cell empty.
            add(results.worstShares.bestLastSlot.value_or(1.0));
        }
    }
    if (columns.vialsToOrder) {
        // An empty cell means no stock reached the target, which keeps it distinct from a stock of
        // 0.
        for (const std::optional<std::int32_t>& vials : {results.vialsToOrder.optimal, results.vialsToOrder.greedy}) {
            line += ',';
            if (vials) {
                line += std::to_string(*vials);
            }
        }
    }
    if (!fingerprint.empty()) {
        line += ',';
        line += fingerprint;
    }
    return line + '\n';
}

// Leaves every grid and result cell empty; the merge recognises a refused row by its empty first
// policy cell. With 2 grid columns and 10 results, 12 commas follow the index and one more
// precedes the fingerprint, giving 14 fields like the header. That last comma is unconditional, so
// the header must carry the fingerprint column too.
std::string sweepRefusedRowLine(std::int64_t index, std::size_t gridColumns, const SweepColumns& columns,
                                std::string_view fingerprint) {
    std::string line = std::to_string(index);
    line.append(gridColumns + sweepResultNames(columns).size(), ',');
    line += ',';
    line += fingerprint;
    return line + '\n';
}

std::optional<std::string> findReservedColumn(const std::vector<std::string>& gridColumns) {
    for (const std::string& column : gridColumns) {
        if (column == sweepRowColumn || column == sweepFingerprintColumn) {
            return column;
        }
        // All flags are on, so a grid column clashes even with results this sweep was not asked
        // for.
        for (std::string_view name : sweepResultNames(SweepColumns{true, true, true, true})) {
            if (column == name) {
                return column;
            }
        }
    }
    return std::nullopt;
}

}  // namespace vialpolicy
