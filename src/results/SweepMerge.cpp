#include "results/SweepMerge.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace vialpolicy {

namespace {

struct MergedRow {
    std::int64_t index;
    std::size_t table;  // which shard it came from, to name it if it comes twice
    std::string_view line;
};

}  // namespace

std::string mergeSweepTables(const std::vector<std::string>& names, const std::vector<std::string>& tables,
                             std::string& merged) {
    std::string_view header;
    std::vector<MergedRow> rows;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        std::string_view text = tables[i];
        const std::size_t headerEnd = text.find('\n');
        if (headerEnd == std::string_view::npos) {
            return names[i] + ": no complete header line";
        }
        const std::string_view own = text.substr(0, headerEnd + 1);
        if (i == 0) {
            header = own;
        } else if (own != header) {
            return names[i] + ": its header differs from that of " + names[0];
        }
        text.remove_prefix(headerEnd + 1);
        std::int64_t line = 1;
        while (!text.empty()) {
            ++line;
            const std::size_t end = text.find('\n');
            if (end == std::string_view::npos) {
                return names[i] + ": line " + std::to_string(line) + " has no line end (is the file complete?)";
            }
            const std::string_view row = text.substr(0, end + 1);
            text.remove_prefix(end + 1);
            std::int64_t index = -1;
            const auto [after, error] = std::from_chars(row.data(), row.data() + row.size(), index);
            if (error != std::errc{} || *after != ',' || index < 0) {
                return names[i] + ": line " + std::to_string(line) + " does not begin with a row index";
            }
            rows.push_back(MergedRow{index, i, row});
        }
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MergedRow& a, const MergedRow& b) { return a.index < b.index; });
    merged.assign(header);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0 && rows[r].index == rows[r - 1].index) {
            return "row " + std::to_string(rows[r].index) + " is in both " + names[rows[r - 1].table] + " and " +
                   names[rows[r].table];
        }
        merged += rows[r].line;
    }
    return {};
}

}  // namespace vialpolicy
