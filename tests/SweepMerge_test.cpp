#include <gtest/gtest.h>

#include "results/SweepMerge.h"

namespace vialpolicy {
namespace {

TEST(SweepMerge, RowsComeBackInGridOrder) {
    std::string merged;
    ASSERT_EQ(mergeSweepTables({"s0", "s1", "s2"},
                               {"row,a,b\n0,x,1\n3,y,2\n6,z,3\n10,w,4\n", "row,a,b\n1,p,5\n4,q,6\n", "row,a,b\n"},
                               merged),
              "");
    EXPECT_EQ(merged, "row,a,b\n0,x,1\n1,p,5\n3,y,2\n4,q,6\n6,z,3\n10,w,4\n");
}

TEST(SweepMerge, InconsistentShardsAreRefused) {
    struct Case {
        std::vector<std::string> tables;
        const char* fault;
    };
    for (const Case& c : {
             Case{{"row,a\n0,1\n", "row,b\n1,2\n"}, "s1: its header differs from that of s0"},
             Case{{"row,a\n0,1\n", "row,a\n0,2\n"}, "row 0 is in both s0 and s1"},
             Case{{"row,a\n0,1\nx,2\n"}, "s0: line 3 does not begin with a row index"},
             Case{{"row,a\n0,1\n-1,2\n"}, "s0: line 3 does not begin with a row index"},
             Case{{"row,a\n0,1\n1,2"}, "s0: line 3 has no line end (is the file complete?)"},
             Case{{"row,a"}, "s0: no complete header line"},
         }) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.tables.size(); ++i) {
            std::string name = "s";
            name += std::to_string(i);
            names.push_back(name);
        }
        std::string merged;
        EXPECT_EQ(mergeSweepTables(names, c.tables, merged), c.fault);
    }
}

}  // namespace
}  // namespace vialpolicy
