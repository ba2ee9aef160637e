#pragma once

#include <ostream>

namespace vialpolicy {

// One run of the calculator from its command line; returns the exit status:
// 0 when the five files were written, 1 when a file could not be written or
// memory was short, 2 when the arguments were refused.
int runVialPolicy(int argc, const char* const* argv, std::ostream& out, std::ostream& errors);

}  // namespace vialpolicy
