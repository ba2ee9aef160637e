#include "results/SweepMerge.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "io/CsvText.h"
#include "io/NumberText.h"
#include "results/ShardFingerprint.h"
#include "results/SweepTable.h"

namespace vialpolicy {

namespace {

struct MergedRow {
    std::int64_t index;
    std::size_t table;      // which shard it came from, to name it if it comes twice
    std::string_view line;  // its bytes without the fingerprint, line end included
    bool evaluated;         // false for a refused row, which the merged table leaves out
};

// The bytes of a record without its last field, which holds no comma or
// quote, and with its line end kept.
std::string_view withoutLastField(std::string_view text, const CsvRecord& record, std::string& scratch) {
    const std::string_view bytes = text.substr(record.begin, record.end - record.begin);
    std::size_t lineEnd = bytes.size();
    while (lineEnd > 0 && (bytes[lineEnd - 1] == '\n' || bytes[lineEnd - 1] == '\r')) {
        --lineEnd;
    }
    const std::size_t comma = bytes.rfind(',', lineEnd);
    scratch.assign(bytes.substr(0, comma));
    scratch.append(bytes.substr(lineEnd));
    return scratch;
}

bool parseIndex(std::string_view text, std::int64_t& value) {
    return readWholeNumber(text, value) && value >= 0;
}

// The number of rows a fingerprint names.
std::optional<std::int64_t> fingerprintRows(std::string_view fingerprint) {
    if (const std::optional<ShardFingerprint> read = readShardFingerprint(fingerprint)) {
        return read->rows;
    }
    return std::nullopt;
}

std::string lineOf(const std::string& name, std::int64_t line) { return name + ": line " + std::to_string(line); }

// Why the table named `name`, whose fingerprint is `given`, cannot join the
// one named `first` with `fingerprint` (both read): another grid, or the
// same grid swept with other settings.
std::string foreignShard(const std::string& name, std::string_view given, const std::string& first,
                         std::string_view fingerprint) {
    const ShardFingerprint own = *readShardFingerprint(given);
    const ShardFingerprint theirs = *readShardFingerprint(fingerprint);
    if (own.grid != theirs.grid) {
        return name + " comes from another grid than " + first + " (" + std::string(sweepFingerprintColumn) + " " +
               std::string(given) + " where " + first + " has " + std::string(fingerprint) + ")";
    }
    return name + " was swept with " + describeShardSettings(own.settings) + " and " + first + " with " +
           describeShardSettings(theirs.settings) + ": the shards of one sweep are made with the same options";
}

}  // namespace

// Why the tables cannot be merged; empty when merged holds the table.
std::string mergeFault(const std::vector<std::string>& names, const std::vector<std::string>& tables,
                       std::string& merged) {
    std::string header;
    std::string fingerprint;
    std::size_t fingerprintTable = 0;
    std::vector<MergedRow> rows;
    std::vector<std::string> kept;  // the lines without their fingerprints
    std::vector<std::vector<CsvRecord>> records(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const std::string_view text = tables[i];
        if (CsvFault fault; !readCsv(text, records[i], &fault)) {
            return lineOf(names[i], fault.line) + ": " + fault.what;
        }
        if (records[i].empty() || !endsWithLineEnd(text, records[i][0])) {
            return names[i] + ": no complete header line";
        }
        const CsvRecord& head = records[i][0];
        const std::string_view last = head.fields.back();
        const std::string namedPrefix = std::string(sweepFingerprintColumn) + '=';
        const bool named = last.substr(0, namedPrefix.size()) == namedPrefix;
        // The results begin at the first policy column, whichever result
        // columns the sweep was asked for.
        const auto firstResult = std::find(head.fields.begin(), head.fields.end(), sweepPolicyNames.front());
        if ((last != sweepFingerprintColumn && !named) || firstResult == head.fields.end()) {
            return names[i] + ": not the table of a shard (its last column is not " +
                   std::string(sweepFingerprintColumn) + "; shards are made with --shard K/N)";
        }
        std::string own;
        withoutLastField(text, head, own);
        if (i == 0) {
            header = own;
        } else if (own != header) {
            return names[i] + ": its header differs from that of " + names[0];
        }
        // The header names the grid, so that a table without rows still says
        // which grid it is a part of. (Tables of earlier versions name it on
        // their rows only, and cannot vouch for a shard without rows.)
        if (named) {
            const std::string_view given = last.substr(namedPrefix.size());
            if (!fingerprintRows(given)) {
                return lineOf(names[i], head.line) + ": its " + std::string(sweepFingerprintColumn) +
                       " is not one the sweep writes";
            }
            if (fingerprint.empty()) {
                fingerprint = given;
                fingerprintTable = i;
            } else if (given != fingerprint) {
                return foreignShard(names[i], given, names[fingerprintTable], fingerprint);
            }
        } else if (records[i].size() == 1) {
            return names[i] + ": holds no row and does not name its grid in its header (" +
                   std::string(sweepFingerprintColumn) + "=ROWS:HASH); make the shard again";
        }
        const std::size_t columns = head.fields.size();
        for (std::size_t r = 1; r < records[i].size(); ++r) {
            const CsvRecord& record = records[i][r];
            if (!endsWithLineEnd(text, record)) {
                return lineOf(names[i], record.line) + " has no line end (is the file complete?)";
            }
            if (record.fields.size() != columns) {
                return lineOf(names[i], record.line) + " has " + std::to_string(record.fields.size()) +
                       " fields where the header names " + std::to_string(columns);
            }
            std::int64_t index = -1;
            if (!parseIndex(record.fields[0], index)) {
                return lineOf(names[i], record.line) + " does not begin with a row index";
            }
            const std::string& own = record.fields.back();
            if (fingerprint.empty()) {
                if (!fingerprintRows(own)) {
                    return lineOf(names[i], record.line) + ": its " + std::string(sweepFingerprintColumn) +
                           " is not one the sweep writes";
                }
                fingerprint = own;
                fingerprintTable = i;
            } else if (own != fingerprint) {
                if (!fingerprintRows(own)) {
                    return lineOf(names[i], record.line) + ": its " + std::string(sweepFingerprintColumn) +
                           " is not one the sweep writes";
                }
                return foreignShard(names[i], own, names[fingerprintTable], fingerprint);
            }
            const bool evaluated =
                !record.fields[static_cast<std::size_t>(firstResult - head.fields.begin())].empty();
            rows.push_back(MergedRow{index, i, {}, evaluated});
            kept.emplace_back();
            withoutLastField(text, record, kept.back());
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        rows[r].line = kept[r];
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MergedRow& a, const MergedRow& b) { return a.index < b.index; });

    // Every row of the grid, evaluated or refused, must be in exactly one
    // table. The rows are sorted and each lies within the grid, so those
    // missing are counted rather than listed: a fingerprint that claims
    // billions of rows costs nothing more than one that claims three.
    const std::int64_t gridRows = fingerprint.empty() ? 0 : *fingerprintRows(fingerprint);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0 && rows[r].index == rows[r - 1].index) {
            return "row " + std::to_string(rows[r].index) + " is in both " + names[rows[r - 1].table] + " and " +
                   names[rows[r].table];
        }
        if (rows[r].index >= gridRows) {
            return names[rows[r].table] + ": row " + std::to_string(rows[r].index) + " is beyond the grid's " +
                   std::to_string(gridRows) + " rows";
        }
    }
    const std::int64_t missing = gridRows - static_cast<std::int64_t>(rows.size());
    if (missing > 0) {
        constexpr std::int64_t named = 5;
        std::string list;
        std::int64_t listed = 0;
        std::int64_t expected = 0;
        for (std::size_t r = 0; r <= rows.size() && listed < named; ++r) {
            const std::int64_t next = r < rows.size() ? rows[r].index : gridRows;
            for (; expected < next && listed < named; ++expected, ++listed) {
                list += (listed == 0 ? "" : ", ") + std::to_string(expected);
            }
            if (r == rows.size()) {
                break;  // next is the grid's row count, which may be the largest index there is
            }
            expected = next + 1;
        }
        if (missing > named) {
            list += " and " + std::to_string(missing - named) + " more";
        }
        return std::string(missing == 1 ? "row " : "rows ") + list + " of the grid's " + std::to_string(gridRows) +
               (missing == 1 ? " is" : " are") + " in none of the tables (is a shard missing?)";
    }

    merged = header;
    for (const MergedRow& row : rows) {
        if (row.evaluated) {
            merged += row.line;
        }
    }
    return {};
}

bool mergeSweepTables(const std::vector<std::string>& names, const std::vector<std::string>& tables,
                      std::string& merged, std::string* err) {
    *err = mergeFault(names, tables, merged);
    return err->empty();
}

}  // namespace vialpolicy
