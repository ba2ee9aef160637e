// The sweep's command line:
//   vialpolicy-sweep GRID.csv OUT.csv [--jobs N] [--shard K/N] [--rules] [--price-per-dose P]
//                    [--demand-range LOW,HIGH]
//   vialpolicy-sweep --merge OUT.csv SHARD.csv...
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "run/OptionParsing.h"

namespace vialpolicy {

inline constexpr const char* sweepProgramName = "vialpolicy-sweep";

enum class SweepMode { sweep, merge, help, version };

struct SweepOptions {
    SweepMode mode = SweepMode::sweep;
    std::string gridPath;
    std::string outPath;
    std::vector<std::string> shardPaths;  // the tables to merge
    int jobs = 0;                         // 0: as many as the machine has cores
    std::int64_t shardIndex = 0;          // K of --shard K/N: rows whose index is K modulo N
    std::int64_t shardCount = 1;          // N of --shard K/N
    bool shardGiven = false;              // --shard given: the table is a shard's, for --merge
    bool rules = false;                   // --rules: the best last opening slot's columns too
    bool quiet = false;                   // --quiet: no progress bar, the faults only
    std::string targetShare;              // --target-share S: the vials-to-order columns; empty: none
    std::optional<double> pricePerDose;   // for the rows without a price_per_dose of their own
    // --demand-range: the shares of each row's demand its advice is evaluated
    // at (run/DemandRange.h), for the robust rule's columns.
    std::optional<std::vector<double>> demandShares;
    std::pair<double, double> demandRange{1.0, 1.0};  // its LOW and HIGH, for a shard's fingerprint
    // What the words were refused for, when they were: the usage follows
    // unless the refusal names the option meant.
    CommandLineFault fault = CommandLineFault::none;
};

// True when the command line is understood; otherwise false, with *err what
// is wrong with it.
bool parseSweepCommandLine(int argc, const char* const* argv, SweepOptions& options, std::string* err);

// "K/N" with 0 <= K < N; false for anything else.
bool parseShard(std::string_view text, std::int64_t& index, std::int64_t& count);

void writeSweepUsage(std::ostream& out);

}  // namespace vialpolicy
