// The true demands a planner asks the advice to be evaluated at, as shares
// of the estimate: --demand-range LOW,HIGH gives LOW, LOW + 0.1, ... up to
// HIGH, and 1 (the estimate itself) among them, each share the double
// nearest its decimal text ("0.7", "0.8", ...), so that 0.1 steps add no
// rounding of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelParameters.h"

namespace vialpolicy {

inline constexpr std::string_view demandRangeOption = "--demand-range";

// The most shares a range may give.
inline constexpr int demandRangeMostShares = 201;

// The shares of "LOW,HIGH", ascending: false, with *err one line without
// the program's name, when the text is not two decimal numbers with
// 0 < LOW <= HIGH and at most demandRangeMostShares shares.
bool parseDemandRange(std::string_view text, std::vector<double>& shares, std::string* err);

// The share's decimal text: "0.7", "1", "1.25".
std::string demandShareText(double share);

// The first share whose true demand (the estimate's times the share) the
// model cannot evaluate, as one line without the program's name (the
// argument fault the calculator would give for that demand, told as the
// option's); nothing when every share is within the model.
std::optional<std::string> findDemandRangeFault(const ModelParameters& params, const std::vector<double>& shares);

}  // namespace vialpolicy
