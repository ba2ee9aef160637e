// How many vials to order: the smallest stock at the start of the horizon
// whose expected vaccinations reach a target share of the expected
// patients, for the optimal policy and for always opening. The expected
// vaccinations are read as the result files write them (six significant
// digits, "1899.99"), and compared with share x demand exactly, in
// decimals, so that a stock that reaches the target to the last digit
// written counts as reaching it: the figure the web page gives from the
// same files, for the calculator, the sweep, the report and Python alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelParameters.h"
#include "policy/ResultTables.h"

namespace vialpolicy {

// The share the report's vials to order are for unless another is given:
// the web page's own first value (web/page/vials-view.mjs), so that the
// page's report and the program's are the same bytes.
inline constexpr const char* defaultTargetShare = "0.95";

// A target share as typed: a decimal number ("0.95", ".9", "1", "9.5e-1")
// above 0 and at most 1; false, with *err what is accepted, otherwise.
bool readTargetShare(std::string_view text, std::string* err);

// Whether a >= b x c, exactly, for decimal texts of non-negative numbers as
// the result files and the command line write them ("142.5", "1.5e+06",
// "0"); nullopt when one is not such a text.
std::optional<bool> decimalReaches(std::string_view a, std::string_view b, std::string_view c);

// The smallest index of byStock (the texts for 0, 1, ..., D vials) whose
// text reaches share x demand; nullopt when none does.
std::optional<std::int32_t> vialsForTarget(const std::vector<std::string>& byStock, std::string_view share,
                                           std::string_view demand);

// The first session's expected vaccinations by stock, as the result files
// write them: "0" for no vial, then 1..D vials.
std::vector<std::string> firstSessionByStock(const Table2<double>& vaccinations, std::int32_t T, std::int32_t D);

struct VialsToOrder {
    std::optional<std::int32_t> optimal;  // nullopt: not even the full stock reaches the target
    std::optional<std::int32_t> greedy;
};

// Both policies' stocks for a share (a text readTargetShare accepts) of the
// demand L (its shortest text, as the calculator read it), over the stocks
// the result files hold (0 to VIALS, or to the storage limit with
// deliveries: vialStockOf).
VialsToOrder vialsToOrder(const ResultTables& results, const ModelParameters& params, std::string_view share);

// The figures in one line without a line end: "Vials to order for 0.95 of
// the 150 expected patients: 20 with the optimal policy, more than the 20
// in stock always opening".
std::string describeVialsToOrder(const VialsToOrder& vials, std::string_view share, const ModelParameters& params);

}  // namespace vialpolicy
