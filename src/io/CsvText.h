// Comma-separated text as RFC 4180 lays it out, which is what spreadsheet
// programs read and write: a field that holds a comma, a quote or a line end
// is put in quotes, with each quote inside written twice. Records end at
// "\r\n", "\n" or a lone "\r" (as older spreadsheet programs save them);
// inside quotes a line end is part of the field. Grids come in this form and
// the sweep's tables go out in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vialpolicy {

struct CsvRecord {
    std::int64_t line = 0;  // line of the text where the record begins, the first being 1
    std::size_t begin = 0;  // its bytes in the text: [begin, end), its line end included
    std::size_t end = 0;
    std::vector<std::string> fields;  // with the quoting taken off
};

// What makes a text unreadable, and the line where it is.
struct CsvFault {
    std::int64_t line = 0;
    std::string what;
};

// Reads every record of text, in order. An empty line is a record with one
// empty field; the text's last record may lack its line end. True when the
// whole text is read; otherwise false with *fault (when not null) the first
// fault (a quote that is never closed, text after a closing quote, a quote
// inside a field that does not begin with one): a record, as each caller
// names the line its own way. records then holds the records before it.
bool readCsv(std::string_view text, std::vector<CsvRecord>& records, CsvFault* fault);

// True when the record's bytes end with a line end.
bool endsWithLineEnd(std::string_view text, const CsvRecord& record);

// One field as it is written: in quotes, with its quotes doubled, when it
// holds a comma, a quote, "\r" or "\n"; as it is otherwise.
std::string csvField(std::string_view text);

// A text that a spreadsheet program would run as a formula when it opens the
// table (it begins with "=", "+", "-", "@", a tab or "\r", and is not a plain
// number such as "-2.5" or "+1e3") gets an apostrophe in front, which makes
// the program show it as the text it is. Any other text is returned as it is.
std::string spreadsheetSafe(std::string_view text);

// The text spreadsheetSafe was given, for a text it returned: the
// apostrophe it put in front taken off again ("'+1,2" gives "+1,2"). Any
// other text, an apostrophe of the writer's own among them, is returned as
// it is.
std::string_view withoutSpreadsheetGuard(std::string_view text);

// csvField(spreadsheetSafe(text)): how a cell that came from outside is written.
std::string carriedField(std::string_view text);

}  // namespace vialpolicy
