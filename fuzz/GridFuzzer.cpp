// The grid reader on arbitrary bytes, against an oracle written another way
// (a table of four states, one character at a time), and the writer against
// the reader: every text read must come back the same when its fields are
// written out and read again, and a carried cell never reaches a table in a
// form that a spreadsheet would run.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/CsvText.h"
#include "io/GridFile.h"
#include "run/GridScenario.h"

namespace {

using namespace vialpolicy;

struct OracleRecord {
    std::int64_t line;
    std::vector<std::string> fields;
};

struct OracleResult {
    std::vector<OracleRecord> records;
    std::optional<std::int64_t> faultLine;
};

OracleResult oracleRead(std::string_view text) {
    enum class State { fieldStart, unquoted, quoted, quoteInQuoted };
    OracleResult result;
    State state = State::fieldStart;
    std::int64_t line = 1;
    std::int64_t opened = 0;
    bool inRecord = false;
    OracleRecord record{1, {}};
    std::string field;
    auto endField = [&] {
        record.fields.push_back(field);
        field.clear();
    };
    auto endRecord = [&] {
        result.records.push_back(record);
        record = OracleRecord{line, {}};
        inRecord = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool lineEnd = c == '\r' || c == '\n';
        const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (!inRecord) {
            record.line = line;
            inRecord = true;
        }
        switch (state) {
            case State::quoted:
                if (c == '"') {
                    state = State::quoteInQuoted;
                } else {
                    field += c;
                    if (lineEnd) {
                        if (crlf) {
                            field += text[++i];
                        }
                        ++line;
                    }
                }
                continue;
            case State::quoteInQuoted:
                if (c == '"') {
                    field += '"';
                    state = State::quoted;
                    continue;
                }
                if (c != ',' && !lineEnd) {
                    result.faultLine = line;
                    return result;
                }
                break;
            case State::unquoted:
                if (c == '"') {
                    result.faultLine = line;
                    return result;
                }
                if (c != ',' && !lineEnd) {
                    field += c;
                    continue;
                }
                break;
            case State::fieldStart:
                if (c == '"') {
                    opened = line;
                    state = State::quoted;
                    continue;
                }
                if (c != ',' && !lineEnd) {
                    field += c;
                    state = State::unquoted;
                    continue;
                }
                break;
        }
        // A comma or a line end closes the field.
        endField();
        state = State::fieldStart;
        if (lineEnd) {
            if (crlf) {
                ++i;
            }
            ++line;
            endRecord();
        }
    }
    if (state == State::quoted) {
        result.faultLine = opened;
        return result;
    }
    if (inRecord) {
        endField();
        endRecord();
    }
    return result;
}

bool isFormulaStart(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<CsvRecord> records;
    CsvFault found;
    const std::optional<CsvFault> fault =
        readCsv(text, records, &found) ? std::nullopt : std::optional<CsvFault>(found);
    const OracleResult oracle = oracleRead(text);

    if (fault.has_value() != oracle.faultLine.has_value() || (fault && fault->line != *oracle.faultLine)) {
        std::abort();
    }
    if (fault) {
        Grid grid;
        std::string err;
        if (parseScenarioGrid(text, grid, &err) && text.substr(0, 3) != "\xef\xbb\xbf") {
            std::abort();  // the grid must refuse what the reader refuses
        }
        return 0;
    }
    if (records.size() != oracle.records.size()) {
        std::abort();
    }
    std::string written;
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (records[r].fields != oracle.records[r].fields || records[r].line != oracle.records[r].line ||
            (r > 0 && records[r].begin != records[r - 1].end)) {
            std::abort();
        }
        for (std::size_t f = 0; f < records[r].fields.size(); ++f) {
            const std::string& cell = records[r].fields[f];
            written += (f == 0 ? "" : ",");
            written += csvField(cell);
            // A carried cell reads back as the cell, or as the cell behind an
            // apostrophe when it begins as a formula would.
            const std::string carried = carriedField(cell);
            std::vector<CsvRecord> back;
            if (!readCsv(carried + "\n", back, nullptr) || back.size() != 1 || back[0].fields.size() != 1) {
                std::abort();
            }
            const std::string& shown = back[0].fields[0];
            if (shown != cell && shown != "'" + cell) {
                std::abort();
            }
            if (shown == "'" + cell && (cell.empty() || !isFormulaStart(cell[0]))) {
                std::abort();
            }
            if (shown == cell && !cell.empty() && isFormulaStart(cell[0]) &&
                cell.find_first_not_of("+-0123456789.eE") != std::string::npos) {
                std::abort();  // text that is no number left as it is
            }
        }
        written += '\n';
    }
    // Written out and read again, every record comes back field for field.
    std::vector<CsvRecord> again;
    if (!readCsv(written, again, nullptr) || again.size() != records.size()) {
        std::abort();
    }
    for (std::size_t r = 0; r < records.size(); ++r) {
        if (again[r].fields != records[r].fields) {
            std::abort();
        }
    }
    return 0;
}
