/*
 * Feeds scenario grids to the reader as text and checks what comes back at each stage.
 * parseScenarioGrid turns the text into a Grid of column names and rows of text fields, and
 * convertGridRow turns one of those rows into ModelParameters. Header and quoting faults make the
 * whole grid unusable, while a wrong field count or a bad cell is reported only when its row is
 * converted. The tests reach both calls through two helpers that return the fault text, so a grid
 * has to be parsed before its rows are converted.
 */
#include "io/GridFile.h"
#include "io/CsvText.h"
#include "run/ArgumentAcceptance.h"
#include "run/GridScenario.h"

#include <gtest/gtest.h>
#include <time.h>

#include <optional>
#include <string>


namespace vialpolicy {
namespace {

// What is wrong with a grid or a row, empty when nothing is.
std::string gridFault(std::string_view text, Grid& grid) {
    std::string err;
    const bool usable = parseScenarioGrid(text, grid, &err);
    // The return value and the message must agree: usable exactly when no message was written.
    // EXPECT is needed because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_EQ(usable, err.empty());
    return err;
}
std::string rowFault(const Grid& grid, const GridRow& row, ModelParameters& params) {
    std::string err;
    const bool converted = convertGridRow(grid, row, params, &err);
    EXPECT_EQ(converted, err.empty());
    return err;
}

TEST(GridFile, ColumnsInAnyOrderRowsWithTheirLineNumbers) {
    Grid grid;
    // The byte order mark is a literal of its own because a hex escape takes every hex digit that
    // follows, and the c of clinic is one. The text also mixes CRLF with LF and puts a blank
    // before vial_size.
    const std::string text =
        "\xef\xbb\xbf" "clinic, vial_size,sessions,demand,opening_slots,vials,slots\r\n"
        "north,10,5,20,2,8,12\r\n"
        "\r\n"
        "south,1,3,4.5,0,2,6\n"
        "   \n"
        "east,5,2,3,1,1";  // no line end after the last row
    ASSERT_EQ(gridFault(text, grid), "");
    EXPECT_EQ(grid.columns, (std::vector<std::string>{"clinic", "vial_size", "sessions", "demand", "opening_slots",
                                                      "vials", "slots"}));
    // sessions, demand, vials, vial_size, slots, opening_slots; no optional column
    EXPECT_EQ(grid.parameterColumn, (std::vector<std::size_t>{2, 3, 5, 1, 6, 4, noGridColumn, noGridColumn,
                                                              noGridColumn, noGridColumn, noGridColumn,
                                                              noGridColumn, noGridColumn, noGridColumn}));
    // Stops the test here on a wrong count, since the loop below indexes three rows. The east row
    // counts although it has 6 fields for 7 columns: parsing keeps such a row.
    ASSERT_EQ(grid.rows.size(), 3u);
    // Blank lines give no row but still count as lines: header 1, north 2, empty 3, south 4,
    // spaces only 5, east 6. The index counts kept rows alone, from 0.
    const std::int64_t lines[] = {2, 4, 6};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(grid.rows[i].index, static_cast<std::int64_t>(i));
        EXPECT_EQ(grid.rows[i].line, lines[i]);
    }
    EXPECT_EQ(grid.rows[1].fields, (std::vector<std::string>{"south", "1", "3", "4.5", "0", "2", "6"}));

    ModelParameters params;
    ASSERT_EQ(rowFault(grid, grid.rows[1], params), "");
    EXPECT_EQ(params.Nses, 3);
    EXPECT_EQ(params.TDem, 4.5);
    // Values follow the column names, not the positions: vials is the sixth cell of the south row
    // (2) and vial_size the second (1).
    EXPECT_EQ(params.IInv, 2);
    EXPECT_EQ(params.VSize, 1);
    EXPECT_EQ(params.Timeslot, 6);
    EXPECT_EQ(params.hhat, 0);
}

TEST(GridFile, HeaderFaultsMakeTheGridUnusable) {
    struct Case {
        const char* text;
        const char* fault;
    };
    for (const Case& c : {
             Case{"", "line 1: no header row (the file is empty)"},
             Case{"sessions,demand,vials,slots,opening_slots\n1,1,1,1,0\n", "line 1: no column named vial_size"},
             Case{"sessions,demand,vials,vial_size,slots\n", "line 1: no column named opening_slots"},
             Case{"sessions,demand,vials,vial_size,slots,opening_slots,vials\n", "line 1: the column vials is named twice"},
             Case{"sessions,,demand,vials,vial_size,slots,opening_slots\n", "line 1: column 2 has no name"},
         }) {
        Grid grid;
        // Only the beginning of the message is compared, so a fault may go on with further
        // explanation after the expected words.
        EXPECT_EQ(gridFault(c.text, grid).substr(0, std::string(c.fault).size()), c.fault) << c.text;
    }
}

TEST(GridFile, QuotedCellsAndEveryKindOfLineEnd) {
    // The same grid with CR-only, LF and CRLF line ends, quoted cells holding
    // commas, quotes and a line end, and a blank line.
    for (const std::string end : {"\r", "\n", "\r\n"}) {
        SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CRLF");
        const std::string text = "clinic,sessions,demand,vials,vial_size,slots,opening_slots,\"note, free\"" + end +
                                 "\"north, upper\",2,3,2,2,3,1,\"said \"\"hi\"\"\"" + end + end +
                                 "south,1,2,1,1,3,0,\"two" + end + "lines\"" + end;
        Grid grid;
        ASSERT_EQ(gridFault(text, grid), "");
        EXPECT_EQ(grid.columns.size(), 8u);
        EXPECT_EQ(grid.columns[7], "note, free");
        ASSERT_EQ(grid.rows.size(), 2u);
        EXPECT_EQ(grid.rows[0].fields[0], "north, upper");
        EXPECT_EQ(grid.rows[0].fields[7], "said \"hi\"");
        // A CRLF pair counts as one line end, so the numbers are the same for all three kinds:
        // header 1, north 2, blank 3, south 4.
        EXPECT_EQ(grid.rows[0].line, 2);
        // A line end inside quotes belongs to the cell and is kept as written, CR, LF or CRLF,
        // instead of ending the row.
        EXPECT_EQ(grid.rows[1].fields[7], "two" + end + "lines");
        EXPECT_EQ(grid.rows[1].line, 4);
        EXPECT_EQ(grid.rows[1].index, 1);
        ModelParameters params;
        ASSERT_EQ(rowFault(grid, grid.rows[0], params), "");
        EXPECT_EQ(params.Nses, 2);
        EXPECT_EQ(params.hhat, 1);
    }
}

TEST(GridFile, AQuoteNeverClosedIsAFaultOfItsLine) {
    Grid grid;
    EXPECT_EQ(gridFault("sessions,demand,vials,vial_size,slots,opening_slots,clinic\n"
                        "1,2,1,1,3,0,north\n"
                        "1,2,1,1,3,0,\"abc\n"
                        "1,2,1,1,3,0,south\n",
                        grid),
              "line 3: the quote that opens field 7 is never closed");
    // The complete north row is not kept either: a caller gets no partial grid.
    EXPECT_TRUE(grid.rows.empty());
}

TEST(GridFile, AMillionColumnNamesAreCheckedInLinearTime) {
    std::string header = "sessions,demand,vials,vial_size,slots,opening_slots";
    for (int i = 0; i < 1'000'000; ++i) {
        header += ",c" + std::to_string(i);
    }
    const std::string repeated = header + ",c999999\n";
    header += '\n';
    // The processor time of this thread, which other work on the machine does not add to.
    const auto processorSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
    };
    // Sanitizers slow every memory access several times over.
#if defined(__SANITIZE_ADDRESS__)
    constexpr double allowed = 10.0;
#else
    // Seconds for one parse. Comparing each of about a million names with all earlier ones would
    // take some 5 * 10^11 comparisons, far beyond this limit.
    constexpr double allowed = 1.0;
#endif
    for (const auto& [text, fault] :
         {std::pair<std::string, std::string>{header, ""},
          std::pair<std::string, std::string>{repeated, "line 1: the column c999999 is named twice"}}) {
        Grid grid;
        const double start = processorSeconds();
        EXPECT_EQ(gridFault(text, grid), fault);
        EXPECT_LT(processorSeconds() - start, allowed);
    }
}

TEST(GridFile, NamesInFaultsAreShownWithTheirControlCharacters) {
    Grid grid;
    // The name is repeated only to get it into a message. Its line end must come out as a
    // backslash and an n, so that a cell cannot break the fault into two lines.
    EXPECT_EQ(gridFault("sessions,demand,vials,vial_size,slots,opening_slots,\"a\nforged\",\"a\nforged\"\n", grid),
              "line 1: the column a\\nforged is named twice");
}

TEST(GridFile, RowsAreConvertedAsTheCommandLineConvertsOrFaulted) {
    Grid grid;
    ASSERT_EQ(gridFault("sessions,demand,vials,vial_size,slots,opening_slots\n"
                        "12abc, 1e1,2.5, 7,4x,0\n"
                        "1,2,3,4,5\n"
                        "1,2,3,4,5,0,9\n"
                        "1,2,,4,5,0\n",
                        grid),
              "");
    ModelParameters params;
    // The calculator's conversions: the leading number, the rest ignored.
    ASSERT_EQ(rowFault(grid, grid.rows[0], params), "");
    EXPECT_EQ(params.Nses, 12);
    EXPECT_EQ(params.TDem, 10.0);
    // A whole-number parameter stops at the decimal point, so 2.5 gives 2, while the demand is
    // read as a floating-point number and takes the exponent: 1e1 gives 10.
    EXPECT_EQ(params.IInv, 2);
    EXPECT_EQ(params.VSize, 7);
    EXPECT_EQ(params.Timeslot, 4);
    EXPECT_EQ(rowFault(grid, grid.rows[1], params), "has 5 fields where the header names 6 columns");
    EXPECT_EQ(rowFault(grid, grid.rows[2], params), "has 7 fields where the header names 6 columns");
    // An empty cell is a fault in a required column; an empty optional one is accepted, as the
    // blank return_probability further down shows.
    EXPECT_EQ(rowFault(grid, grid.rows[3], params), "no value in column vials");
}

TEST(GridFile, AColumnNamedLikeAParameterButForCaseOrPunctuationIsRefused) {
    const std::string six = "sessions,demand,vials,vial_size,slots,opening_slots";
    struct Case {
        std::string header;
        const char* fault;  // its beginning; empty: the grid is usable
    };
    const Case cases[] = {
        {six + ",Return_Probability", "line 1: the column Return_Probability looks like return_probability, "},
        {six + ",keep-open", "line 1: the column keep-open looks like keep_open, "},
        {"Sessions,demand,vials,vial size,slots,opening_slots", "line 1: the column Sessions looks like sessions, "},
        {six + ",price per dose (USD)", ""},  // a label: more than the name's letters
        {six + ",returns,clinic", ""},
        {six + ",\"__\"", ""},  // no letters at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Grid grid;
        const std::string fault = gridFault(c.header + "\n", grid);
        EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << fault;
        // The prefix check above passes for any message when the expected text is empty, so this
        // line is what proves that the accepted headers give no fault.
        EXPECT_EQ(fault.empty(), std::string(c.fault).empty()) << fault;
    }
}

TEST(GridFile, CellsReadTheSameWithBlanksAroundThemOrAsATableWritesThem) {
    // Each row, read, gives the same parameters as the plain row: blanks
    // around a value count for nothing in any column, and a cell written
    // by the sweep's table with the apostrophe a spreadsheet needs reads as
    // the cell that was given.
    const std::string header = "sessions,demand,vials,vial_size,slots,opening_slots,return_probability,session_demand\n";
    const std::string plain = "4,10,5,2,8,1,0.5,\"+1,2,3,4\"\n";
    const std::string variants[] = {
        " 4 ,\t10 ,5,2 , 8,1, 0.5 ,\" +1,2,3,4\t\"\n",
        "4,10,5,2,8,1,0.5," + carriedField("+1,2,3,4") + "\n",
        carriedField("+4 sessions") + ",10,5,2,8,1," + carriedField("\t0.5") + "," + carriedField("+1,2,3,4") + "\n",
    };
    // Pins the written form the variants rely on: an apostrophe goes before the leading plus sign,
    // and quotes go around the cell because it holds commas.
    ASSERT_EQ(carriedField("+1,2,3,4"), "\"'+1,2,3,4\"");
    Grid grid;
    ASSERT_EQ(gridFault(header + plain, grid), "");
    ModelParameters expected;
    ASSERT_EQ(rowFault(grid, grid.rows[0], expected), "");
    ASSERT_EQ(expected.sessionDemand, (std::vector<double>{1, 2, 3, 4}));
    for (const std::string& variant : variants) {
        SCOPED_TRACE(variant);
        // The same Grid is parsed into again, so each parse must replace the earlier rows;
        // otherwise row 0 would still be the plain one.
        ASSERT_EQ(gridFault(header + variant, grid), "");
        ModelParameters params;
        ASSERT_EQ(rowFault(grid, grid.rows[0], params), "");
        EXPECT_EQ(params.Nses, expected.Nses);
        EXPECT_EQ(params.TDem, expected.TDem);
        EXPECT_EQ(params.returnProbability, expected.returnProbability);
        EXPECT_EQ(params.sessionDemand, expected.sessionDemand);
    }
    // An apostrophe of the writer's own stays: the text is no number.
    ASSERT_EQ(gridFault(header + "4,10,5,2,8,1,'0.5,\n", grid), "");
    ModelParameters params;
    // rfind from position 0 can match only at the very start, so this tests that the message
    // begins with the column's name.
    EXPECT_EQ(rowFault(grid, grid.rows[0], params).rfind("column return_probability (", 0), 0u);
    ASSERT_EQ(gridFault(header + "4,10,5,2,8,1,\t ,\n", grid), "");
    EXPECT_EQ(rowFault(grid, grid.rows[0], params), "");
    EXPECT_EQ(params.returnProbability, 0.0);
}

TEST(GridFile, RefusalsNameTheGridColumn) {
    // The leading number is the parameter's place in the command's order, counted from 1: 1 is
    // sessions, 4 is vial_size, 6 is opening_slots.
    const std::pair<ArgumentFault, const char*> cases[] = {
        {{4, "doses per vial", "0", "1 or more", {}, 0},
         "column vial_size (doses per vial) is read as 0; accepted: 1 or more"},
        {{6, "opening slots", "9", "0 to 5", {}, 0}, "column opening_slots (opening slots) is read as 9; accepted: 0 to 5"},
        {{1, "sessions", "-1", "0 or more", {}, 0}, "column sessions (sessions) is read as -1; accepted: 0 or more"},
    };
    for (const auto& [fault, line] : cases) {
        EXPECT_EQ(describeInGrid(fault), line);
    }
    // The record the calculator refuses a row's parameters with, told in the grid's terms.
    Grid grid;
    // vial_size stands first here although it is parameter 4, so the column name cannot come from
    // the position in the grid.
    ASSERT_EQ(gridFault("vial_size,sessions,demand,vials,slots,opening_slots\n0,10,100,12,20,2\n", grid), "");
    ModelParameters params;
    // Conversion accepts a vial size of 0. Ranges are checked afterwards by findArgumentFault, on
    // the converted parameters.
    ASSERT_EQ(rowFault(grid, grid.rows[0], params), "");
    const std::optional<ArgumentFault> fault = findArgumentFault(params);
    ASSERT_TRUE(fault);
    EXPECT_EQ(describeInGrid(*fault), "column vial_size (doses per vial) is read as 0; accepted: 1 or more");
}

}  // namespace
}  // namespace vialpolicy
