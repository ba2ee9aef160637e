#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "io/GridFile.h"
#include "model/ModelParameters.h"
#include "run/ScenarioEvaluation.h"
#include "run/SweepCommandLine.h"

namespace vialpolicy {

// One run of the sweep from its command line (see SweepCommandLine.h).
// Progress and faults go to errors, shown as a bar when errorsIsTerminal.
// Returns the exit status: 0 every scenario evaluated and written, 1 a row
// refused or a file not read or written, 2 a wrong command line or grid header.
int runSweepProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& errors,
                    bool errorsIsTerminal);

// The text of a grid as the sweep takes it: true when usable; otherwise
// false with *reason ("line 1: ...") why the whole grid is not, a column
// the table writes itself included.
bool readSweepGrid(std::string_view text, Grid& grid, std::string* reason);

// One row made into the parameters it is evaluated with: the grid's
// columns read as the calculator's arguments and options, the price given
// to the sweep for a row without its own, and the calculator's checks.
// False with *fault, in the grid's terms, when the row is refused.
bool convertSweepRow(const Grid& grid, const GridRow& row, std::optional<double> pricePerDose,
                     ModelParameters& params, std::string* fault);

// What the caller of a sweep may watch and steer while it runs.
struct SweepWatch {
    // After each scenario, on the thread that ran it, with its grid line and
    // its fault (empty when evaluated).
    std::function<void(std::int64_t line, const std::string& fault)> scenarioDone;
    // Asked before every scenario and every session of one: once it says
    // yes, the scenarios not finished are left (the table is then not whole).
    std::function<bool()> stopRequested;
    // As a scenario starts (its policies at share 0) and as it goes, on the
    // thread that runs it: its place among the rows swept (0 the first),
    // its part under way and that part's share done.
    std::function<void(std::size_t row, ScenarioPart part, double share)> scenarioProgress;
};

// A refused row: where it is, and why, in the grid's terms.
struct SweepRowFault {
    std::int64_t index = 0;  // the row's index in the grid
    std::int64_t line = 0;   // its line in the grid's text
    std::string reason;
    bool memory = false;  // a shortage of memory rather than a value the model refuses
    // Whether the fault was given to the watch's scenarioDone as its scenario
    // ended; not when even the text of it could not be made then.
    bool toldWhileRunning = true;
};

struct SweepTableRun {
    std::string table;                  // the whole table, header first
    std::vector<SweepRowFault> faults;  // in grid order
};

// Evaluates the grid's rows of the shard the options name (every row
// without one), options.jobs at a time, into the sweep's table: the
// options' --rules and --price-per-dose choose its columns, fingerprint
// (not empty for a shard) ends every line. A refused row has no line but a
// shard's empty one.
SweepTableRun sweepGrid(const Grid& grid, const SweepOptions& options, std::string_view fingerprint,
                        const SweepWatch& watch = {});

}  // namespace vialpolicy
