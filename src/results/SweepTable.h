// The output table of a parameter sweep: one line per scenario with its row
// index in the grid, the grid's own columns, and what the full stock comes
// to under each policy and under the best last opening slot (the rule that
// opens a vial for a patient who finds no dose only up to slot c), every
// number in its shortest exact (round-trip) form. The row index lets the tables of separate shards be merged back
// into grid order exactly.
//
// The grid's names and cells are written as comma-separated text
// (io/CsvText.h): quoted where they hold a comma, a quote or a line end,
// and with an apostrophe in front where a spreadsheet program would run them
// as a formula.
//
// The table of a shard (--shard K/N) has one more column at the end,
// grid_fingerprint, which names the grid it comes from (its number of rows
// and a hash of its bytes) and the price per dose the sweep was given
// (ShardFingerprint.h) on every line, the header included, and also
// lists the shard's refused rows, with nothing but their index and the
// fingerprint. The merge checks both and
// leaves both out, so that the merged table is the table of one unsharded run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "policy/DemandRobustness.h"
#include "policy/StartSummary.h"
#include "results/VialsToOrder.h"

namespace vialpolicy {

inline constexpr std::string_view sweepRowColumn = "row";
// Every table has the columns of the two policies; with --rules the best
// last opening slot's follow them, then the planners' figures of the
// policies (and of the best last opening slot, with --rules), then with a
// price per dose the costs in the same order.
inline constexpr std::array<std::string_view, 8> sweepPolicyNames{
    "optimal_vaccinations", "greedy_vaccinations", "optimal_vials_opened", "greedy_vials_opened",
    "optimal_doses_wasted", "greedy_doses_wasted", "optimal_wastage_rate", "greedy_wastage_rate"};
inline constexpr std::array<std::string_view, 4> sweepRuleNames{
    "best_last_slot", "best_last_slot_vaccinations", "best_last_slot_vials_opened", "best_last_slot_doses_wasted"};
inline constexpr std::array<std::string_view, 4> sweepFigureNames{
    "optimal_wastage_factor", "greedy_wastage_factor", "optimal_unvaccinated", "greedy_unvaccinated"};
inline constexpr std::array<std::string_view, 2> sweepRuleFigureNames{"best_last_slot_wastage_factor",
                                                                      "best_last_slot_unvaccinated"};
inline constexpr std::array<std::string_view, 4> sweepCostNames{
    "optimal_cost_per_vaccination", "greedy_cost_per_vaccination", "optimal_cost_of_doses_wasted",
    "greedy_cost_of_doses_wasted"};
inline constexpr std::array<std::string_view, 2> sweepRuleCostNames{"best_last_slot_cost_per_vaccination",
                                                                    "best_last_slot_cost_of_doses_wasted"};
// With --demand-range, last: the robust rule, the optimal policy's worst
// share of the optimal expectation over the true demands (its close
// thresholds followed as a rule), and with --rules the best last slot's.
inline constexpr std::array<std::string_view, 3> sweepDemandNames{"robust_last_slot", "robust_worst_share",
                                                                  "optimal_worst_share"};
inline constexpr std::array<std::string_view, 1> sweepRuleDemandNames{"best_last_slot_worst_share"};

// Which result columns a table has.
struct SweepColumns {
    bool rules = false;  // the best last opening slot (--rules)
    bool costs = false;  // the costs, from a price per dose
    bool demands = false;  // the advice at other true demands (--demand-range)
    bool vialsToOrder = false;  // the stocks that reach a target share (--target-share)
};

// The result columns' names, in their order.
std::vector<std::string_view> sweepResultNames(const SweepColumns& columns);

inline constexpr std::string_view sweepFingerprintColumn = "grid_fingerprint";

// "ROWS:HASH": the grid's number of scenario rows, and the 64-bit FNV-1a hash
// of the grid file's bytes in 16 hexadecimal digits.
std::string gridFingerprint(std::string_view gridText, std::int64_t rows);

// The header line, ending in "\n". A shard's table (fingerprint given) ends
// with the fingerprint column, named "grid_fingerprint=FINGERPRINT" so that
// even a shard without rows says which grid it belongs to.
std::string sweepHeaderLine(const std::vector<std::string>& gridColumns, const SweepColumns& columns,
                            std::string_view fingerprint = {});

// What one scenario came to: its demand (for the patients not vaccinated),
// both policies, the best last opening slot when the table has its columns,
// and the price per dose when it has the costs.
struct SweepRowResults {
    double demand = 0.0;
    StartSummary summary;
    LastSlotSummary bestLastSlot;
    std::optional<double> pricePerDose;
    AdviceWorstShares worstShares;  // when the table has the demands' columns
    std::int32_t robustLastSlot = 0;
    VialsToOrder vialsToOrder;  // with columns.vialsToOrder
};

// One scenario's line, ending in "\n". The wastage rates and factors are 0
// where no vial is opened. fingerprint is given (not empty) in a shard's table.
std::string sweepRowLine(std::int64_t index, const std::vector<std::string>& fields, const SweepColumns& columns,
                         const SweepRowResults& results, std::string_view fingerprint = {});

// The line of a refused scenario in a shard's table: its index, an empty
// cell for each of the grid's columns and each result, and the fingerprint.
std::string sweepRefusedRowLine(std::int64_t index, std::size_t gridColumns, const SweepColumns& columns,
                                std::string_view fingerprint);

// The first grid column whose name the sweep writes itself; nothing when
// there is none.
std::optional<std::string> findReservedColumn(const std::vector<std::string>& gridColumns);

}  // namespace vialpolicy
