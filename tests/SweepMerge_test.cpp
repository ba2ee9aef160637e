// The merge joins the tables of all the shards of one grid, and nothing else.
#include "results/SweepMerge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "results/SweepTable.h"

namespace vialpolicy {
namespace {

// A shard's header for a grid with the one column "a", and its lines.
const std::string head =
    "row,a,optimal_vaccinations,greedy_vaccinations,optimal_vials_opened,greedy_vials_opened,optimal_doses_wasted,"
    "greedy_doses_wasted,optimal_wastage_rate,greedy_wastage_rate,best_last_slot,best_last_slot_vaccinations,"
    "best_last_slot_vials_opened,best_last_slot_doses_wasted";
// The results of an evaluated line, and the empty cells of a refused one.
const std::string results = "1,2,3,4,5,6,7,8,9,10,11,12";
const std::string noResults = ",,,,,,,,,,,";
const std::string fingerprintA = "6:00000000000000aa";
const std::string fingerprintTwo = "2:00000000000000aa";
const std::string fingerprintB = "6:00000000000000bb";

std::string evaluated(int row, const std::string& a, const std::string& fingerprint = fingerprintA) {
    return std::to_string(row) + "," + a + "," + results + "," + fingerprint + "\n";
}
std::string refused(int row, const std::string& fingerprint = fingerprintA) {
    return std::to_string(row) + ",," + noResults + "," + fingerprint + "\n";
}
// A shard's table: the header names the grid, as every row does.
std::string shard(const std::string& rows, const std::string& fingerprint = fingerprintA) {
    return head + ",grid_fingerprint=" + fingerprint + "\n" + rows;
}
// A table as earlier versions wrote it: the grid named on the rows only.
std::string unnamedShard(const std::string& rows) { return head + ",grid_fingerprint\n" + rows; }

std::string merge(const std::vector<std::string>& tables, std::string& merged) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        names.push_back(std::string("s").append(std::to_string(i)));
    }
    std::string err = "not set";
    const bool done = mergeSweepTables(names, tables, merged, &err);
    EXPECT_EQ(done, err.empty()) << err;
    return err;
}

TEST(SweepMerge, RowsComeBackInGridOrderWithoutRefusedRowsOrFingerprints) {
    std::string merged;
    ASSERT_EQ(merge({shard(evaluated(0, "x") + refused(3)), shard(evaluated(1, "\"multi\nline\"") + evaluated(4, "q")),
                     shard(evaluated(2, "z") + evaluated(5, "w"))},
                    merged),
              "");
    EXPECT_EQ(merged, head + "\n" +
                          "0,x," + results + "\n1,\"multi\nline\"," + results + "\n2,z," + results + "\n4,q," + results +
                          "\n5,w," + results + "\n");
    // A shard whose rows were all refused, or that has none, adds nothing but is checked.
    ASSERT_EQ(merge({shard(refused(0, fingerprintTwo) + refused(1, fingerprintTwo), fingerprintTwo),
                     shard("", fingerprintTwo)},
                    merged),
              "");
    EXPECT_EQ(merged, head + "\n");
    // A grid without rows: its shards hold none, and the merge is the header alone.
    ASSERT_EQ(merge({shard("", "0:00000000000000aa"), shard("", "0:00000000000000aa")}, merged), "");
    EXPECT_EQ(merged, head + "\n");
    // Tables of earlier versions, which name the grid on their rows only, still merge.
    ASSERT_EQ(
        merge({unnamedShard(evaluated(0, "x", fingerprintTwo)), unnamedShard(refused(1, fingerprintTwo))}, merged), "");
    EXPECT_EQ(merged, head + "\n0,x," + results + "\n");
}

TEST(SweepMerge, MixedIncompleteOrForeignTablesAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> tables;
        const char* fault;
    };
    const std::string all0 = shard(evaluated(0, "x") + evaluated(3, "y"));
    const std::string all1 = shard(evaluated(1, "x") + refused(4));
    const std::string all2 = shard(evaluated(2, "x") + evaluated(5, "y"));
    const Case cases[] = {
        {"a shard of another grid",
         {all0, all1, shard(evaluated(2, "x", fingerprintB) + evaluated(5, "y", fingerprintB), fingerprintB)},
         "s2 comes from another grid than s0 (grid_fingerprint 6:00000000000000bb where s0 has 6:00000000000000aa)"},
        {"rows of another grid under this grid's header",
         {all0, all1, shard(evaluated(2, "x", fingerprintB) + evaluated(5, "y", fingerprintB))},
         "s2 comes from another grid than s0 (grid_fingerprint 6:00000000000000bb where s0 has 6:00000000000000aa)"},
        // Shards without rows still name their grid: none of its rows is there.
        {"only shards without rows", {shard(""), shard(""), shard("")},
         "rows 0, 1, 2, 3, 4 and 1 more of the grid's 6 are in none of the tables (is a shard missing?)"},
        {"a shard without rows from another grid", {all0, all1, all2, shard("", fingerprintB)},
         "s3 comes from another grid than s0 (grid_fingerprint 6:00000000000000bb where s0 has 6:00000000000000aa)"},
        {"a table of an earlier version without rows", {all0, all1, all2, unnamedShard("")},
         "s3: holds no row and does not name its grid in its header (grid_fingerprint=ROWS:HASH); make the shard "
         "again"},
        {"a header whose fingerprint the sweep never writes", {shard("", "six")},
         "s0: line 1: its grid_fingerprint is not one the sweep writes"},
        {"a shard missing", {all0, all2}, "rows 1, 4 of the grid's 6 are in none of the tables (is a shard missing?)"},
        {"one row missing",
         {all0, all2, shard(evaluated(1, "x"))},
         "row 4 of the grid's 6 is in none of the tables (is a shard missing?)"},
        {"a shard twice", {all0, all1, all2, all1}, "row 1 is in both s1 and s3"},
        {"a row beyond the grid",
         {all0, all1, all2, shard(evaluated(6, "x"))},
         "s3: row 6 is beyond the grid's 6 rows"},
        {"an unsharded table",
         {all0, head + "\n0,x," + results + "\n"},
         "s1: not the table of a shard (its last column is not grid_fingerprint; shards are made with --shard K/N)"},
        {"headers that differ",
         {all0, std::string("row,b") + shard("").substr(5)},
         "s1: its header differs from that of s0"},
        {"a line cut short", {all0 + "1,x,1,2"}, "s0: line 4 has no line end (is the file complete?)"},
        {"a line with too few fields", {all0 + "1,x,1,2\n"}, "s0: line 4 has 4 fields where the header names 15"},
        {"no row index",
         {shard("x,," + noResults + "," + fingerprintA + "\n")},
         "s0: line 2 does not begin with a row index"},
        {"a negative index",
         {shard("-1,," + noResults + "," + fingerprintA + "\n")},
         "s0: line 2 does not begin with a row index"},
        {"a fingerprint the sweep never writes",
         {unnamedShard(evaluated(0, "x", "six"))},
         "s0: line 2: its grid_fingerprint is not one the sweep writes"},
        {"a quote never closed",
         {shard(evaluated(0, "\"x"))},
         "s0: line 2: the quote that opens field 2 is never closed"},
        {"no header", {head}, "s0: no complete header line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string merged = "untouched";
        EXPECT_EQ(merge(c.tables, merged), c.fault);
        EXPECT_EQ(merged, "untouched");
    }
}

// A fingerprint can claim any number of rows: the rows missing are counted,
// not listed, and the merge answers at once with little memory.
TEST(SweepMerge, HugeRowCountsAreRefusedAtOnce) {
    struct Case {
        std::string rows;
        std::string fault;
    };
    const Case cases[] = {
        {"1000000000",
         "rows 0, 2, 3, 4, 5 and 999999994 more of the grid's 1000000000 are in none of the tables (is a shard "
         "missing?)"},
        {"9223372036854775807",
         "rows 0, 2, 3, 4, 5 and 9223372036854775801 more of the grid's 9223372036854775807 are in none of the "
         "tables (is a shard missing?)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const std::string fingerprint = c.rows + ":00000000000000aa";
        std::string merged = "untouched";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(merge({shard(evaluated(1, "x", fingerprint), fingerprint)}, merged), c.fault);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
        EXPECT_EQ(merged, "untouched");
    }
    // The names come from the gaps, wherever they are.
    std::string merged;
    EXPECT_EQ(merge({shard(evaluated(0, "x") + evaluated(2, "x") + evaluated(3, "x") + evaluated(5, "x"))}, merged),
              "rows 1, 4 of the grid's 6 are in none of the tables (is a shard missing?)");
    EXPECT_EQ(merge({shard(evaluated(0, "x") + evaluated(1, "x") + evaluated(2, "x") + evaluated(3, "x") +
                           evaluated(4, "x"))},
                    merged),
              "row 5 of the grid's 6 is in none of the tables (is a shard missing?)");
}

TEST(SweepMerge, FingerprintsTellGridsApart) {
    const std::string a = gridFingerprint("sessions\n1\n", 1);
    EXPECT_EQ(a.substr(0, 2), "1:");
    EXPECT_EQ(a.size(), 2u + 16u);
    // FNV-1a of the empty text is its offset basis.
    EXPECT_EQ(gridFingerprint("", 0), "0:cbf29ce484222325");
    EXPECT_NE(gridFingerprint("sessions\n2\n", 1), a);
    EXPECT_NE(gridFingerprint("sessions\n1\n", 2), a);
}

}  // namespace
}  // namespace vialpolicy
