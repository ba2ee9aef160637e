/*
 * Checks how the words of the sweep's command line become a SweepOptions, or a fault text when
 * they are refused. The tests of whole command lines go through one helper, which builds an argv,
 * runs the parser and hands back its message, so an empty string means the words were accepted.
 * Shard texts such as "2/3" are also tried directly on their own parser. The accepted spellings
 * are checked field by field on one options object used again and again, while each refused
 * command line gets a fresh object and must give its exact message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/SweepCommandLine.h"

namespace vialpolicy {
namespace {

// Takes the words by value so that the program name can be put in front as argv[0] without
// touching the caller's list. A case therefore lists only what a user types after the name.
std::string parse(std::vector<std::string> words, SweepOptions& options) {
    words.insert(words.begin(), "vialpolicy-sweep");
    std::vector<const char*> argv;
    for (const std::string& word : words) {
        // The pointers refer to the strings in words, so words must not change from here until the
        // parser returns. The array has no closing null pointer: its end is known from argc alone.
        argv.push_back(word.c_str());
    }
    std::string err;
    const bool understood = parseSweepCommandLine(static_cast<int>(argv.size()), argv.data(), options, &err);
    // Ties the two answers together for every caller: a refusal without a message, or a message on
    // success, fails here even if the test looks only at the text.
    EXPECT_EQ(understood, err.empty());
    return err;
}

TEST(SweepCommandLine, ShardsAreKOfNWithKBelowN) {
    struct Case {
        const char* text;
        bool accepted;
        std::int64_t k;
        std::int64_t n;
    };
    // K counts from 0, so 2/3 is the last of three shards and 3/3 is refused; with N = 0 no K is
    // low enough. The whole text must match: a trailing x or a leading space is refused.
    for (const Case& c : {Case{"0/1", true, 0, 1}, Case{"2/3", true, 2, 3}, Case{"0/16", true, 0, 16},
                          Case{"3/3", false, 0, 0}, Case{"-1/2", false, 0, 0}, Case{"1/0", false, 0, 0},
                          Case{"1", false, 0, 0}, Case{"a/b", false, 0, 0}, Case{"1/2x", false, 0, 0},
                          Case{"/2", false, 0, 0}, Case{" 1/2", false, 0, 0}}) {
        // Neither start value is an expected result, so an accepted text must really set both.
        // After a refusal they are not looked at, and the zeros in those cases are only fillers.
        std::int64_t k = -7;
        std::int64_t n = -7;
        EXPECT_EQ(parseShard(c.text, k, n), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(k, c.k);
            EXPECT_EQ(n, c.n);
        }
    }
}

TEST(SweepCommandLine, OptionsInEitherSpellingAndPlace) {
    SweepOptions o;
    ASSERT_EQ(parse({"grid.csv", "out.csv"}, o), "");
    EXPECT_EQ(o.mode, SweepMode::sweep);
    EXPECT_EQ(o.gridPath, "grid.csv");
    EXPECT_EQ(o.outPath, "out.csv");
    // 0 stands for no --jobs given; a user cannot ask for it, since "--jobs 0" is refused below.
    EXPECT_EQ(o.jobs, 0);
    EXPECT_EQ(o.shardIndex, 0);
    EXPECT_EQ(o.shardCount, 1);

    ASSERT_EQ(parse({"--jobs", "3", "grid.csv", "--shard=1/4", "out.csv"}, o), "");
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.shardIndex, 1);
    EXPECT_EQ(o.shardCount, 4);
    EXPECT_EQ(o.outPath, "out.csv");

    ASSERT_EQ(parse({"g.csv", "o.csv", "--jobs=2", "--shard", "0/2"}, o), "");
    EXPECT_EQ(o.jobs, 2);
    EXPECT_EQ(o.shardCount, 2);
    EXPECT_FALSE(o.rules);

    ASSERT_EQ(parse({"g.csv", "--rules", "o.csv"}, o), "");
    EXPECT_TRUE(o.rules);
    EXPECT_EQ(o.outPath, "o.csv");

    // With --merge the first plain word is the output and the rest are shards, whereas a sweep
    // takes the grid first and the output second.
    ASSERT_EQ(parse({"--merge", "all.csv", "a.csv", "b.csv"}, o), "");
    EXPECT_EQ(o.mode, SweepMode::merge);
    EXPECT_EQ(o.outPath, "all.csv");
    EXPECT_EQ(o.shardPaths, (std::vector<std::string>{"a.csv", "b.csv"}));

    ASSERT_EQ(parse({"out.csv", "--merge", "a.csv"}, o), "");  // --merge in any place
    EXPECT_EQ(o.mode, SweepMode::merge);
    EXPECT_EQ(o.outPath, "out.csv");
    // The same object held a.csv and b.csv from the parse before, so this also shows that the list
    // is replaced, not added to.
    EXPECT_EQ(o.shardPaths, (std::vector<std::string>{"a.csv"}));

    // The short option with its value attached or apart, the long one with
    // "=" or apart, or shortened to a prefix that names only it.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"-j", "2", "g", "o"}, {"-j2", "g", "o"}, {"g", "--jobs=2", "o"},
          {"g", "o", "--jobs", "2"}, {"g", "o", "--jo", "2"}}) {
        ASSERT_EQ(parse(words, o), "");
        EXPECT_EQ(o.jobs, 2);
        EXPECT_EQ(o.gridPath, "g");
        EXPECT_EQ(o.outPath, "o");
    }
    ASSERT_EQ(parse({"g", "o", "--price-per-dose=0.25"}, o), "");
    // 0.25 is exact in binary, so plain equality holds.
    EXPECT_EQ(o.pricePerDose, 0.25);

    ASSERT_EQ(parse({"--help"}, o), "");
    EXPECT_EQ(o.mode, SweepMode::help);
}

TEST(SweepCommandLine, FaultsAreNamed) {
    struct Case {
        std::vector<std::string> words;
        const char* fault;
    };
    // A repeated option is refused even with the same value, and -j counts as --jobs. The line end
    // inside an unknown option comes back as a backslash and an n, which keeps the message on one
    // line.
    for (const Case& c : {
             Case{{}, "give the grid file and the output file"},
             Case{{"grid.csv"}, "give the grid file and the output file"},
             Case{{"a", "b", "c"}, "give the grid file and the output file"},
             Case{{"a", "b", "--jobs", "0"}, "--jobs takes a whole number of threads, 1 or more"},
             Case{{"a", "b", "--jobs", "two"}, "--jobs takes a whole number of threads, 1 or more"},
             Case{{"a", "b", "--jobs"}, "--jobs needs a value"},
             Case{{"a", "b", "-j"}, "-j needs a value"},
             Case{{"a", "b", "-x"}, "unknown option -x"},
             Case{{"a", "b", "--jobs=2x"}, "--jobs takes a whole number of threads, 1 or more"},
             Case{{"a", "b", "--price-per-dose", "-1"}, "--price-per-dose takes a number, 0 or more; read: -1"},
             Case{{"a", "b", "--shard", "2/2"}, "--shard takes K/N, two whole numbers with 0 <= K < N"},
             Case{{"a", "b", "--shard", "0/2", "--shard", "1/2"}, "--shard is given twice"},
             Case{{"a", "b", "--shard=0/2", "--shard", "0/2"}, "--shard is given twice"},
             Case{{"a", "b", "--jobs", "2", "--jobs", "2"}, "--jobs is given twice"},
             Case{{"--jobs=2", "a", "b", "-j", "3"}, "--jobs is given twice"},
             Case{{"-j", "1", "a", "-j", "1", "b"}, "--jobs is given twice"},
             Case{{"--merge", "out.csv", "a.csv", "--merge"}, "--merge is given twice"},
             Case{{"--merge", "out.csv", "a.csv", "--jobs", "2"},
                  "--merge takes no --jobs, --shard, --rules, --price-per-dose, --demand-range or --target-share: it only joins tables"},
             Case{{"--merge", "out.csv", "a.csv", "--shard", "0/2"},
                  "--merge takes no --jobs, --shard, --rules, --price-per-dose, --demand-range or --target-share: it only joins tables"},
             Case{{"a", "b", "--x\nvialpolicy-sweep: forged"}, "unknown option --x\\nvialpolicy-sweep: forged"},
             Case{{"a", "b", "--fast"}, "unknown option --fast"},
             Case{{"a", "b", "--rules", "--rules"}, "--rules is given twice"},
             Case{{"--merge", "out.csv", "a.csv", "--rules"},
                  "--merge takes no --jobs, --shard, --rules, --price-per-dose, --demand-range or --target-share: it only joins tables"},
             Case{{"--merge", "out.csv"}, "--merge needs the output file and at least one shard table"},
             Case{{"--merge", "out.csv", "a.csv", "--demand-range", "0.7,1.3"},
                  "--merge takes no --jobs, --shard, --rules, --price-per-dose, --demand-range or --target-share: it only joins tables"},
             Case{{"a", "b", "--demand-range", "0.7,1.3", "--demand-range", "0.8,1.2"},
                  "--demand-range is given twice"},
             Case{{"a", "b", "--demand-range", "1.3,0.7"}, "--demand-range takes LOW,HIGH with 0 < LOW <= HIGH"},
         }) {
        SweepOptions o;
        EXPECT_EQ(parse(c.words, o), c.fault);
    }
}

}  // namespace
}  // namespace vialpolicy
