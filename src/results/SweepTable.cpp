#include "results/SweepTable.h"

#include <algorithm>

#include "io/CsvText.h"
#include "io/NumberText.h"

namespace vialpolicy {

std::string gridFingerprint(std::string_view gridText, std::int64_t rows) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : gridText) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (int i = 15; i >= 0; --i) {
        hex[static_cast<std::size_t>(i)] = digits[hash & 0xf];
        hash >>= 4;
    }
    return std::to_string(rows) + ':' + hex;
}

std::string sweepHeaderLine(const std::vector<std::string>& gridColumns, std::string_view fingerprint) {
    std::string line(sweepRowColumn);
    for (const std::string& column : gridColumns) {
        line += ',';
        line += carriedField(column);
    }
    for (std::string_view name : sweepResultNames) {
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

std::string sweepRowLine(std::int64_t index, const std::vector<std::string>& fields, const StartSummary& summary,
                         const LastSlotSummary& bestLastSlot, std::string_view fingerprint) {
    std::string line = std::to_string(index);
    for (const std::string& field : fields) {
        line += ',';
        line += carriedField(field);
    }
    const PolicySummary& o = summary.optimal;
    const PolicySummary& g = summary.greedy;
    for (double value : {o.vaccinations, g.vaccinations, o.vialsOpened, g.vialsOpened, o.dosesWasted, g.dosesWasted,
                         o.wastageRate, g.wastageRate}) {
        line += ',' + roundTripText(value);
    }
    const PolicySummary& b = bestLastSlot.summary;
    line += ',' + std::to_string(bestLastSlot.lastSlot);
    for (double value : {b.vaccinations, b.vialsOpened, b.dosesWasted}) {
        line += ',' + roundTripText(value);
    }
    if (!fingerprint.empty()) {
        line += ',';
        line += fingerprint;
    }
    return line + '\n';
}

std::string sweepRefusedRowLine(std::int64_t index, std::size_t gridColumns, std::string_view fingerprint) {
    std::string line = std::to_string(index);
    line.append(gridColumns + sweepResultNames.size(), ',');
    line += ',';
    line += fingerprint;
    return line + '\n';
}

std::string findReservedColumn(const std::vector<std::string>& gridColumns) {
    for (const std::string& column : gridColumns) {
        if (column == sweepRowColumn || column == sweepFingerprintColumn ||
            std::find(sweepResultNames.begin(), sweepResultNames.end(), column) != sweepResultNames.end()) {
            return column;
        }
    }
    return {};
}

}  // namespace vialpolicy
