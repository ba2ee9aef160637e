// Comma-separated text read and written as RFC 4180 has it, with the three
// line ends that spreadsheet programs save, and cells that a spreadsheet
// would run as formulas written as text.
#include "io/CsvText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vialpolicy {
namespace {

using Fields = std::vector<std::string>;

// Drops each record's line and byte range, so that a whole text's fields compare in one
// nested-vector equality.
std::vector<Fields> fieldsOf(const std::vector<CsvRecord>& records) {
    std::vector<Fields> all;
    for (const CsvRecord& record : records) {
        all.push_back(record.fields);
    }
    return all;
}

TEST(CsvText, RecordsFieldsAndTheLinesTheyBeginOn) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Fields> records;
        std::vector<std::int64_t> lines;
    };
    const Case cases[] = {
        {"plain, LF", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"CRLF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}, {1, 2}},
        {"CR only", "a,b\r1,2\r3,4", {{"a", "b"}, {"1", "2"}, {"3", "4"}}, {1, 2, 3}},
        {"mixed ends", "a\r\nb\rc\nd", {{"a"}, {"b"}, {"c"}, {"d"}}, {1, 2, 3, 4}},
        {"comma in quotes", "\"a,b\",c\n", {{"a,b", "c"}}, {1}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}, {1}},
        {"empty quoted and empty plain", "\"\",,\"\"\n", {{"", "", ""}}, {1}},
        {"line ends in quotes count as lines",
         "\"a\nb\",1\r\n\"c\r\nd\re\",2\nlast,3\n",
         {{"a\nb", "1"}, {"c\r\nd\re", "2"}, {"last", "3"}},
         {1, 3, 6}},
        {"empty line is a record of one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}, {1, 2, 3}},
        {"comma at the very end", "a,", {{"a", ""}}, {1}},
        {"blanks are kept", " a , b \n", {{" a ", " b "}}, {1}},
        {"nothing", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CsvRecord> records;
        // A fatal check, since the comparisons below mean nothing after a failed read. The null
        // third argument shows that a caller may decline the fault's details.
        ASSERT_TRUE(readCsv(c.text, records, nullptr));
        EXPECT_EQ(fieldsOf(records), c.records);
        std::vector<std::int64_t> lines;
        for (const CsvRecord& record : records) {
            lines.push_back(record.line);
        }
        EXPECT_EQ(lines, c.lines);
        // The records' bytes tile the text.
        std::size_t at = 0;
        // Each record must begin where the one before it ended, so a record's end lies past its
        // own line end: "a,b\n1,2\n" gives 0 to 4 and 4 to 8, the text's size. With no records the
        // position stays 0, which matches the empty text.
        for (const CsvRecord& record : records) {
            EXPECT_EQ(record.begin, at);
            at = record.end;
        }
        EXPECT_EQ(at, c.text.size());
    }
}

TEST(CsvText, MalformedQuotesAreFaultsWithTheirLine) {
    struct Case {
        std::string text;
        std::int64_t line;
        const char* what;
    };
    const Case cases[] = {
        {"a,b\n\"abc,1\n2,3\n", 2, "the quote that opens field 1 is never closed"},
        {"a\n1,\"x\ny\nz", 2, "the quote that opens field 2 is never closed"},
        {"a\r1\r\"x\"y,2\r", 3, "field 1 goes on after its closing quote"},
        {"a,b\nfive\" vials,2\n", 2, "field 1 holds a quote but does not begin with one"},
        {"a, \"b\"\n", 1, "field 2 holds a quote but does not begin with one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<CsvRecord> records;
        CsvFault fault;
        ASSERT_FALSE(readCsv(c.text, records, &fault));
        EXPECT_EQ(fault.line, c.line);
        // Searching backwards from position 0 can match only at the start, so the listed text need
        // only be the beginning of the message.
        EXPECT_EQ(fault.what.rfind(c.what, 0), 0u) << fault.what;
        EXPECT_FALSE(readCsv(c.text, records, nullptr));
    }
}

TEST(CsvText, FieldsAreQuotedOnlyWhereNeededAndReadBackTheSame) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" blank ", " blank "},
    };
    std::string line;
    Fields written;
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(csvField(text), field);
        // An empty line stands for "no field yet", so the first case must not be the empty text,
        // or its separator would be lost. As the second case it correctly yields "plain,".
        if (!line.empty()) {
            line += ',';
        }
        line += csvField(text);
        written.push_back(text);
    }
    std::vector<CsvRecord> records;
    ASSERT_TRUE(readCsv(line + "\n", records, nullptr));
    // One record, although two of the fields hold line ends: their quotes keep them from ending
    // it.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, written);
}

TEST(CsvText, CellsASpreadsheetWouldRunAreWrittenAsText) {
    // The apostrophe goes in front of the cell first and quoting follows, so "\rx" gets both while
    // "\tx" gets only the apostrophe. A leading sign alone does not decide: "-5" is a complete
    // number and stays, while "-2+3", "-" and "-inf" are marked. Only the very first character
    // counts, so " =1" is left as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"+cmd|' /C calc'!A0", "'+cmd|' /C calc'!A0"},
        {"@SUM(1)", "'@SUM(1)"},
        {"-2+3", "'-2+3"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"-", "'-"},
        {"-inf", "'-inf"},
        {"=1", "'=1"},
        // Plain numbers stay numbers.
        {"-5", "-5"},
        {"+1e3", "+1e3"},
        {"-2.5", "-2.5"},
        {"-.5E-7", "-.5E-7"},
        {"+7.", "+7."},
        // Text that no spreadsheet runs.
        {"north", "north"},
        {"a=b", "a=b"},
        {" =1", " =1"},
        {"'quoted", "'quoted"},
        {"", ""},
    };
    for (const auto& [cell, written] : cases) {
        EXPECT_EQ(carriedField(cell), written) << cell;
    }
}

}  // namespace
}  // namespace vialpolicy
