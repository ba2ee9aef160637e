#include "results/SweepTable.h"

#include <algorithm>

#include "results/CsvText.h"
#include "results/NumberText.h"

namespace vialpolicy {

std::string sweepHeaderLine(const std::vector<std::string>& gridColumns) {
    std::string line(sweepRowColumn);
    for (const std::string& column : gridColumns) {
        line += ',';
        line += carriedField(column);
    }
    for (std::string_view name : sweepResultNames) {
        line += ',';
        line += name;
    }
    return line + '\n';
}

std::string sweepRowLine(std::int64_t index, const std::vector<std::string>& fields, const StartSummary& summary) {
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
    return line + '\n';
}

std::string findReservedColumn(const std::vector<std::string>& gridColumns) {
    for (const std::string& column : gridColumns) {
        if (column == sweepRowColumn ||
            std::find(sweepResultNames.begin(), sweepResultNames.end(), column) != sweepResultNames.end()) {
            return column;
        }
    }
    return {};
}

}  // namespace vialpolicy
