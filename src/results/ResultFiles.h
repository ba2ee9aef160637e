// The five result files: the close threshold and the four expectations at
// the opening of every session (nobody carried over), one row per session
// from the first of the horizon to the last, one field per vial count from
// all D vials down to 1. Each file appears whole or not at all (see
// FileReplacement.h).
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "policy/ResultTables.h"

namespace vialpolicy {

// Writes the files at dirpath followed by each file name. A file that cannot
// be created, written or closed gets one line on errors and keeps whatever
// was there before; the others are still written. Returns the number of
// files that failed.
int writeResultFiles(const std::string& dirpath, std::int32_t Nses, std::int32_t IInv, const ResultTables& results,
                     std::ostream& errors);

}  // namespace vialpolicy
