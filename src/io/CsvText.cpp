/*
 * Splits CSV text into records of unquoted fields and prepares single fields for writing. Reading
 * is one forward pass that stops at the first fault and tells the line it concerns. Writing has
 * two independent layers: an apostrophe put before text that a spreadsheet would take for a
 * formula, and the quoting that CSV itself needs. The reader undoes only the quoting; the
 * apostrophe has its own inverse.
 */
#include "io/CsvText.h"

#include <algorithm>

namespace vialpolicy {

namespace {

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// The bytes a line end takes at pos: 2 for "\r\n", else 1.
std::size_t lineEndLength(std::string_view text, std::size_t pos) {
    // The character at pos must already be a line end. A lone "\r" counts as one, so "\n\r" makes
    // two line ends.
    return text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
}

std::string fieldName(std::size_t index) { return "field " + std::to_string(index + 1); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A sign, digits with at most one point (at least one digit), and an
// optional exponent: a number that a spreadsheet program reads as a number.
bool isPlainNumber(std::string_view text) {
    // "-1.5e3", "5." and ".5" pass; "+", "." and "1e" do not.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        std::size_t exponent = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++exponent;
        }
        if (exponent == 0) {
            return false;
        }
    }
    // Anything left over refuses the text: "-1+2" stops at the second sign, with i = 2 of 4.
    return i == text.size();
}

// The first fault of the text, reading its records into records up to it.
std::optional<CsvFault> firstFault(std::string_view text, std::vector<CsvRecord>& records) {
    // After a fault, records holds the complete records before it; the one being read is dropped.
    records.clear();
    std::size_t pos = 0;
    std::int64_t line = 1;
    // A line end closing the text starts no further record, and an empty text gives none. A blank
    // line gives a record with one empty field.
    while (pos < text.size()) {
        CsvRecord record;
        record.line = line;
        record.begin = pos;
        // Rows mostly have as many fields as the one before; the first has
        // about as many as its line has commas.
        if (records.empty()) {
            // Without a further line end the search returns npos, which min turns into the end of
            // the text. Commas inside quotes are counted too, which matters little for a
            // reservation.
            const std::size_t lineEnd = std::min(text.find_first_of("\r\n", pos), text.size());
            record.fields.reserve(
                1 + static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(pos),
                                                        text.begin() + static_cast<std::ptrdiff_t>(lineEnd), ',')));
        } else {
            record.fields.reserve(records.back().fields.size());
        }
        // One field per turn; the record ends at a line end or the end of the text.
        for (;;) {
            if (pos < text.size() && text[pos] == '"') {
                std::string field;
                // The line moves on with line ends inside the quotes, so the opening line is kept
                // for the message about a missing closing quote.
                const std::int64_t opened = line;
                ++pos;
                for (;;) {
                    if (pos == text.size()) {
                        return CsvFault{opened,
                                        "the quote that opens " + fieldName(record.fields.size()) + " is never closed"};
                    }
                    const char c = text[pos];
                    if (c == '"') {
                        if (pos + 1 < text.size() && text[pos + 1] == '"') {
                            field += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    if (isLineEnd(c)) {
                        // A line end inside quotes belongs to the field and is kept byte for byte,
                        // but still counts as a line, so that later records and faults carry their
                        // true line numbers.
                        const std::size_t length = lineEndLength(text, pos);
                        field.append(text.substr(pos, length));
                        pos += length;
                        ++line;
                        continue;
                    }
                    field += c;
                    ++pos;
                }
                if (pos < text.size() && text[pos] != ',' && !isLineEnd(text[pos])) {
                    return CsvFault{line, fieldName(record.fields.size()) +
                                              " goes on after its closing quote (a quote inside quotes is written "
                                              "twice)"};
                }
                record.fields.push_back(std::move(field));
            } else {
                const std::size_t start = pos;
                while (pos < text.size() && text[pos] != ',' && text[pos] != '"' && !isLineEnd(text[pos])) {
                    ++pos;
                }
                if (pos < text.size() && text[pos] == '"') {
                    return CsvFault{line, fieldName(record.fields.size()) +
                                              " holds a quote but does not begin with one (put the whole field in "
                                              "quotes and write the quote twice)"};
                }
                // The field may be empty: "a,,b" gives three fields.
                record.fields.emplace_back(text.substr(start, pos - start));
            }
            // This test comes before the next ones because they read text[pos].
            if (pos == text.size()) {
                break;
            }
            // Another turn follows even when the comma was the last character, so "a," gives "a"
            // and an empty field.
            if (text[pos] == ',') {
                ++pos;
                continue;
            }
            pos += lineEndLength(text, pos);
            ++line;
            break;
        }
        // The end lies behind the record's line end, so the records' ranges follow each other
        // without gaps.
        record.end = pos;
        records.push_back(std::move(record));
    }
    return std::nullopt;
}

}  // namespace

bool readCsv(std::string_view text, std::vector<CsvRecord>& records, CsvFault* fault) {
    std::optional<CsvFault> found = firstFault(text, records);
    if (found && fault != nullptr) {
        *fault = std::move(*found);
    }
    return !found;
}

// The text must be the one the record was read from, since begin and end are offsets into it. Only
// a last record can lack the line end.
bool endsWithLineEnd(std::string_view text, const CsvRecord& record) {
    return record.end > record.begin && isLineEnd(text[record.end - 1]);
}

// Text without a comma, quote or line end comes back unchanged; a"b becomes "a""b".
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (const char c : text) {
        if (c == '"') {
            quoted.push_back('"');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

// "=1+1" becomes "'=1+1" and "-5+2" becomes "'-5+2", while "-5" stays a number.
std::string spreadsheetSafe(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const char first = text.front();
    const bool formula = first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
    std::string safe;
    if (formula && !isPlainNumber(text)) {
        safe.reserve(text.size() + 1);
        safe.push_back('\'');
    }
    safe.append(text);
    return safe;
}

// The apostrophe goes only where spreadsheetSafe would have put it: "'=1+1" gives "=1+1", but
// "'abc" and "'-5" stay whole. The result is a view into the argument's characters, which must
// outlive it.
std::string_view withoutSpreadsheetGuard(std::string_view text) {
    if (!text.empty() && text.front() == '\'' && spreadsheetSafe(text.substr(1)) == text) {
        return text.substr(1);
    }
    return text;
}

// The apostrophe comes first so that it lands inside the quotes; quoting first would hide the
// leading "=" of "=A1,B1" behind a quote.
std::string carriedField(std::string_view text) { return csvField(spreadsheetSafe(text)); }

}  // namespace vialpolicy
