// A shard's fingerprint names its grid and the settings that change its
// rows, so that the merge joins only the shards of one sweep.
#include "results/ShardFingerprint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "results/SweepMerge.h"
#include "results/SweepTable.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::ProgramRun;
using testing::ScratchFolder;

// The tests pin how sweep settings are appended to a grid's fingerprint and read back from it,
// then how a merge uses them to accept or refuse shards. Settings follow the grid part as
// `;name=value` text, and the same text is turned back into command-line options for the fault
// messages. The later tests go through the sweep executable: they sweep shards of a small grid
// into a scratch folder, try to merge a mismatched pair, then merge a matching pair and compare it
// with an unsharded sweep. Each merge needs its shard files swept first, so those sweeps are
// asserted, not just expected.
TEST(ShardFingerprint, NamesTheGridAndThePrice) {
    const std::string grid = "sessions,demand,vials,vial_size,slots,opening_slots\n1,2,1,1,3,0\n";
    // Without a price, the grid's fingerprint as ever.
    EXPECT_EQ(shardFingerprint(grid, 1, std::nullopt), gridFingerprint(grid, 1));
    EXPECT_EQ(shardFingerprint(grid, 1, 0.35), gridFingerprint(grid, 1) + ";price_per_dose=0.35");
    // The share is handed over as text and the price as a number, so a share keeps its typed form
    // while a price is written in one normal form.
    EXPECT_EQ(shardFingerprint(grid, 1, std::nullopt, std::nullopt, "0.9"),
              gridFingerprint(grid, 1) + ";target_share=0.9");
    // A missing price is spelled out as "no --price-per-dose", while a missing share or demand
    // range goes unmentioned. The merge messages expected further down rely on this wording.
    EXPECT_EQ(describeShardSettings(";price_per_dose=2;target_share=0.9"), "--price-per-dose 2 and --target-share 0.9");
    EXPECT_EQ(describeShardSettings(";target_share=0.9"), "no --price-per-dose and --target-share 0.9");
    // One price, however it was typed, is one text.
    EXPECT_EQ(shardFingerprint(grid, 1, 1.0), gridFingerprint(grid, 1) + ";price_per_dose=1");

    // One text to parse and what reading it must give. For refused texts the rows and settings are
    // only fillers, since the loop looks at them only after a successful read.
    struct Read {
        const char* text;
        bool read;
        std::int64_t rows;
        // The settings part with its leading semicolon, or empty when the text ends after the grid
        // part.
        const char* settings;
    };
    // The accepted texts have a row count, a colon and 16 digits, then optional settings in one
    // fixed order: price, demand range, target share. The refused ones each break one point: 15
    // digits, an X among the digits, a signed or absent row count, a setting without a value, half
    // a range, a trailing semicolon, or settings in another order.
    const Read cases[] = {
        {"6:00000000000000aa", true, 6, ""},
        {"6:00000000000000aa;price_per_dose=2.5e-05", true, 6, ";price_per_dose=2.5e-05"},
        {"6:00000000000000aa;price_per_dose=", false, 0, ""},
        {"6:00000000000000aa;rules", false, 0, ""},
        {"6:00000000000000aa;price_per_dose=1;", false, 0, ""},
        {"6:00000000000000aa;demand_range=0.7/1.3", true, 6, ";demand_range=0.7/1.3"},
        {"6:00000000000000aa;price_per_dose=2;demand_range=0.8/1.2", true, 6, ";price_per_dose=2;demand_range=0.8/1.2"},
        {"6:00000000000000aa;demand_range=0.7", false, 0, ""},
        {"6:00000000000000aa;demand_range=0.7/", false, 0, ""},
        {"6:00000000000000aa;demand_range=0.7/1.3;price_per_dose=2", false, 0, ""},
        // The target share last, as typed.
        {"6:00000000000000aa;target_share=0.95", true, 6, ";target_share=0.95"},
        {"6:00000000000000aa;price_per_dose=2;demand_range=0.8/1.2;target_share=.9", true, 6,
         ";price_per_dose=2;demand_range=0.8/1.2;target_share=.9"},
        {"6:00000000000000aa;target_share=", false, 0, ""},
        {"6:00000000000000aa;target_share=0.9;price_per_dose=2", false, 0, ""},
        {"6:00000000000000a", false, 0, ""},
        {"6:00000000000000aX", false, 0, ""},
        {"-6:00000000000000aa", false, 0, ""},
        {"00000000000000aa", false, 0, ""},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ShardFingerprint> read = readShardFingerprint(c.text);
        // Stops the test at the first text wrongly accepted or refused; the check below then keeps
        // an empty optional from being dereferenced.
        ASSERT_EQ(read.has_value(), c.read);
        if (read) {
            EXPECT_EQ(read->rows, c.rows);
            // The grid part excludes the settings, so it is the same text for all accepted cases,
            // with or without a price.
            EXPECT_EQ(read->grid, "6:00000000000000aa");
            EXPECT_EQ(read->settings, c.settings);
        }
    }
}

// Arguments name files without a path, and the tests look for the output in the same folder they
// pass here.
ProgramRun runSweep(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    return testing::runProgram(VIALPOLICY_SWEEP_EXECUTABLE, arguments, folder);
}

// Shards of one grid swept at different prices hold costs of different
// prices for the rows without a price of their own: they are not one
// sweep. Shards at one price are, and merge into its unsharded table.
TEST(ShardFingerprint, ShardsSweptAtOtherPricesAreNotMerged) {
    ScratchFolder folder;
    // The first and third rows leave the price empty and so depend on the option; the second
    // brings its own 0.5.
    testing::writeFile(folder.path / "grid.csv",
                       "sessions,demand,vials,vial_size,slots,opening_slots,price_per_dose\n"
                       "4,20,6,5,12,2,\n3,9,2,3,6,2,0.5\n2,3,2,2,3,1,\n");
    for (const char* price : {"1", "2"}) {
        for (int k = 0; k < 2; ++k) {
            // Gives p1-0.csv, p1-1.csv, p2-0.csv and p2-1.csv: price first, then shard index.
            const std::string shard = std::string("p") + price + "-" + std::to_string(k) + ".csv";
            ASSERT_EQ(runSweep({"grid.csv", shard, "--shard", std::to_string(k) + "/2", "--price-per-dose", price},
                               folder.path)
                          .status,
                      0);
        }
    }
    for (int k = 0; k < 2; ++k) {
        const std::string shard = "none-" + std::to_string(k) + ".csv";
        ASSERT_EQ(runSweep({"grid.csv", shard, "--shard", std::to_string(k) + "/2"}, folder.path).status, 0);
    }
    struct Case {
        std::vector<std::string> shards;
        const char* fault;
    };
    // Each pair holds shard 0 and shard 1 of two, so the set is complete by index and the price
    // option is the only difference. The message names the later shard on the command line first,
    // then the one it disagrees with.
    const Case cases[] = {
        {{"p1-0.csv", "p2-1.csv"},
         "vialpolicy-sweep: p2-1.csv was swept with --price-per-dose 2 and p1-0.csv with --price-per-dose 1: the "
         "shards of one sweep are made with the same options\n"},
        {{"none-0.csv", "p1-1.csv"},
         "vialpolicy-sweep: p1-1.csv was swept with --price-per-dose 1 and none-0.csv with no --price-per-dose: the "
         "shards of one sweep are made with the same options\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"--merge", "merged.csv"};
        words.insert(words.end(), c.shards.begin(), c.shards.end());
        const ProgramRun run = runSweep(words, folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.fault);
        // A refused merge must leave no output. This has to be checked before the successful merge
        // below, which writes the same file name.
        EXPECT_FALSE(std::filesystem::exists(folder.path / "merged.csv"));
    }

    ASSERT_EQ(runSweep({"grid.csv", "whole.csv", "--price-per-dose", "2"}, folder.path).status, 0);
    // The shards are listed in reverse, so equality with the unsharded table also shows that the
    // order on the command line does not matter.
    const ProgramRun merged = runSweep({"--merge", "merged.csv", "p2-1.csv", "p2-0.csv"}, folder.path);
    ASSERT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(testing::readFile(folder.path / "merged.csv"), testing::readFile(folder.path / "whole.csv"));

    // A shard without a price keeps the grid's own fingerprint.
    const std::string shard = testing::readFile(folder.path / "none-0.csv");
    // The count before the colon is that of the whole grid, three rows, although this file is only
    // one of two shards.
    EXPECT_NE(shard.find(",grid_fingerprint=3:"), std::string::npos);
    // The leading semicolon matters: the grid has a column called price_per_dose, and a search for
    // the bare name could match a header instead of a setting.
    EXPECT_EQ(shard.find(";price_per_dose"), std::string::npos);
}

// The advice's columns depend on the range of true demands: shards swept with
// other ranges, or one with and one without, are not one sweep.
TEST(ShardFingerprint, ShardsSweptWithOtherDemandRangesAreNotMerged) {
    ScratchFolder folder;
    testing::writeFile(folder.path / "grid.csv",
                       "sessions,demand,vials,vial_size,slots,opening_slots\n4,20,6,5,12,2\n3,9,2,3,6,2\n");
    const std::vector<std::string> ranges[] = {{"--demand-range", "0.7,1.3"}, {"--demand-range", "0.8,1.2"}};
    for (int r = 0; r < 2; ++r) {
        for (int k = 0; k < 2; ++k) {
            // The first index picks the demand range and the second the shard, so r1-0.csv is
            // shard 0/2 swept with 0.8,1.2.
            const char* shards[2][2] = {{"r0-0.csv", "r0-1.csv"}, {"r1-0.csv", "r1-1.csv"}};
            std::vector<std::string> words{"grid.csv", shards[r][k], "--shard", k == 0 ? "0/2" : "1/2"};
            words.insert(words.end(), ranges[r].begin(), ranges[r].end());
            ASSERT_EQ(runSweep(words, folder.path).status, 0);
        }
    }
    const ProgramRun other = runSweep({"--merge", "merged.csv", "r0-0.csv", "r1-1.csv"}, folder.path);
    EXPECT_EQ(other.status, 1);
    // The range is shown with a comma, as the option takes it, whereas the fingerprint stores it
    // with a slash, as in 0.7/1.3. Both sides also report the absent price.
    EXPECT_EQ(other.errors,
              "vialpolicy-sweep: r1-1.csv was swept with no --price-per-dose and --demand-range 0.8,1.2 and r0-0.csv "
              "with no --price-per-dose and --demand-range 0.7,1.3: the shards of one sweep are made with the same "
              "options\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "merged.csv"));
    // The unsharded sweep must use the range of the r0 shards, as the two tables are compared as
    // whole texts.
    ASSERT_EQ(runSweep({"grid.csv", "whole.csv", "--demand-range", "0.7,1.3"}, folder.path).status, 0);
    const ProgramRun merged = runSweep({"--merge", "merged.csv", "r0-1.csv", "r0-0.csv"}, folder.path);
    ASSERT_EQ(merged.status, 0) << merged.errors;
    EXPECT_EQ(testing::readFile(folder.path / "merged.csv"), testing::readFile(folder.path / "whole.csv"));
}

}  // namespace
}  // namespace vialpolicy

namespace vialpolicy {
namespace {

// Shards swept for other target shares hold other vials to order: not one
// sweep. Shards for one share merge into its unsharded table.
TEST(ShardFingerprint, ShardsSweptForOtherSharesAreNotMerged) {
    ScratchFolder folder;
    testing::writeFile(folder.path / "grid.csv",
                       "sessions,demand,vials,vial_size,slots,opening_slots\n4,20,6,5,12,2\n3,9,2,3,6,2\n");
    // The shares stay strings because they serve both as the option's value and as part of the
    // file name, as in s0.5-0.csv.
    for (const char* share : {"0.5", "0.9"}) {
        for (int k = 0; k < 2; ++k) {
            const std::string shard = std::string("s") + share + "-" + std::to_string(k) + ".csv";
            ASSERT_EQ(runSweep({"grid.csv", shard, "--shard", std::to_string(k) + "/2", "--target-share", share},
                               folder.path)
                          .status,
                      0);
        }
    }
    // Shard 0 for one share and shard 1 for the other: again complete by index, so the refusal can
    // only come from the settings.
    const ProgramRun mixed = runSweep({"--merge", "merged.csv", "s0.5-0.csv", "s0.9-1.csv"}, folder.path);
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.errors,
              "vialpolicy-sweep: s0.9-1.csv was swept with no --price-per-dose and --target-share 0.9 and s0.5-0.csv "
              "with no --price-per-dose and --target-share 0.5: the shards of one sweep are made with the same "
              "options\n");
    EXPECT_FALSE(std::filesystem::exists(folder.path / "merged.csv"));
    ASSERT_EQ(runSweep({"grid.csv", "whole.csv", "--target-share", "0.9"}, folder.path).status, 0);
    // Both shards were swept for 0.9, matching the unsharded run above, and are again given in
    // reverse order.
    ASSERT_EQ(runSweep({"--merge", "merged.csv", "s0.9-1.csv", "s0.9-0.csv"}, folder.path).status, 0);
    EXPECT_EQ(testing::readFile(folder.path / "merged.csv"), testing::readFile(folder.path / "whole.csv"));
}

}  // namespace
}  // namespace vialpolicy
