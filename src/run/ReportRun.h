#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "model/ModelParameters.h"
#include "policy/ModelEvaluation.h"
#include "run/RunSteps.h"

namespace vialpolicy {

inline constexpr const char* reportProgramName = "vialpolicy-report";

// One run of the report from its command line, the calculator's seven
// arguments: the same checks, the same evaluation and progress display, and
// the page written at the prefix followed by "Report.html". Returns the exit
// status: 0 written, 1 the page could not be written or memory was short,
// 2 the arguments were refused. The steps are shown on out when
// outIsTerminal, otherwise on errors (with --quiet nowhere).
int runReport(int argc, const char* const* argv, std::ostream& out, std::ostream& errors, bool outIsTerminal = true);

void writeReportUsage(std::ostream& out);

// What a report evaluates before its steps: the run's own evaluation, which
// keeps the optimal choice at every step for the simulated horizons, and
// with opened vials kept (keepOpen >= 1) the same clinic without them, for
// the report and the page's answer to set the two side by side.
struct ReportEvaluations {
    ModelEvaluation evaluation;
    bool keeping = false;
    ModelParameters notKept;  // the clinic with opened vials not kept (K = 0)
    ModelEvaluation without;  // its evaluation, prepared only when keeping
};

// Prepares both, each counted before anything is computed: the run's own
// with analysisBytes beside it (what the report's analysis holds at the same
// time), the clinic without kept vials beside the run's own. A stop when
// either cannot be evaluated or does not fit.
std::optional<RunStop> prepareReportEvaluations(const ModelParameters& params, int workers,
                                                std::uint64_t analysisBytes, ReportEvaluations& report);

}  // namespace vialpolicy
