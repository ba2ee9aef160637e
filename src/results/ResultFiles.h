// The five result files: the close threshold and the four expectations at
// the opening of every session (nobody carried over), one row per session
// from the first of the horizon to the last, one field per vial count from
// all D vials down to 1. Each file appears whole or not at all (see
// FileReplacement.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "policy/ResultTables.h"

namespace vialpolicy {

// The five files' names, in the order they are written and listed: the
// usage, the page's downloads and the Python module take them from here.
inline constexpr std::array<std::string_view, 5> resultFileNames{
    "OptimalClose.CSV", "ExpectedVaccinations.CSV", "GreedyExpectedVaccinations.CSV", "ExpectedOpen.CSV",
    "GreedyExpectedOpen.CSV"};

// Writes the files at dirpath followed by each file name. True when all five
// are written. A file that cannot be created, written or closed keeps
// whatever was there before, and the others are still written: false, with
// one line in *faults (without the program's name) for each file not
// written, in the files' order.
//
// stopRequested, when given, is asked as the files are formed (every
// megabyte) and before each is flushed to the disk: once it says yes, the
// files written so far are abandoned and every file at dirpath is left as
// it was (the old one, or none): false, with no fault. Once every file is
// on the disk they are renamed into place together, which is not stopped
// (without stopRequested each file goes into place once it is on the disk).
//
// With several workers, the files that are renamed into place once written
// (not those written through, a FIFO or a device) are formed side by side,
// one file a worker; they still appear in the files' order.
bool writeResultFiles(const std::string& dirpath, std::int32_t Nses, std::int32_t IInv, const ResultTables& results,
                      std::vector<std::string>* faults, const std::function<bool()>& stopRequested = {},
                      int workers = 1);

}  // namespace vialpolicy
