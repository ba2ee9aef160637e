// What names a shard's rows in its grid_fingerprint column: the grid they
// come from (its number of rows and a hash of its bytes) and the sweep's
// settings that change a row beyond the grid, so that the merge joins only
// shards of one sweep. Those settings are the price per dose given on the
// command line, which the rows without a price of their own take, and the
// range of true demands the advice is evaluated at. (--rules
// changes the table's columns, which the header names and the merge
// compares; --jobs and the shard itself change no row.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vialpolicy {

// "ROWS:HASH" (gridFingerprint), followed by ";price_per_dose=P" when a
// price was given, P its shortest exact text, and by ";demand_range=LOW/HIGH"
// when a range of true demands was (its first and last share as given to
// --demand-range, each its shortest exact text). Without either the
// fingerprint is the grid's alone, as the tables of earlier versions have it.
// A target share (--target-share S), when given, follows as ";target_share=S",
// S as typed: shards swept for other shares are not merged either.
std::string shardFingerprint(std::string_view gridText, std::int64_t rows, std::optional<double> pricePerDose,
                             std::optional<std::pair<double, double>> demandRange = std::nullopt,
                             std::string_view targetShare = {});

// A fingerprint taken apart: the grid's part "ROWS:HASH" and its number of
// rows, and the settings after it (empty without).
struct ShardFingerprint {
    std::int64_t rows = 0;
    std::string_view grid;
    std::string_view settings;
};

// nullopt when the text is not a fingerprint the sweep writes.
std::optional<ShardFingerprint> readShardFingerprint(std::string_view text);

// The settings as their options: "--price-per-dose 2", or "no --price-per-dose",
// and "--demand-range 0.7,1.3" when a range was given.
std::string describeShardSettings(std::string_view settings);

}  // namespace vialpolicy
