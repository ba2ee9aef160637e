#pragma once

#include <ostream>

namespace vialpolicy {

// One run of the sweep from its command line (see SweepCommandLine.h).
// Progress and faults go to errors, shown as a bar when errorsIsTerminal.
// Returns the exit status: 0 every scenario evaluated and written, 1 a row
// refused or a file not read or written, 2 a wrong command line or grid header.
int runSweepProgram(int argc, const char* const* argv, std::ostream& out, std::ostream& errors,
                    bool errorsIsTerminal);

}  // namespace vialpolicy
