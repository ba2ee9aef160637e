#pragma once

#include <ostream>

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

}  // namespace vialpolicy
