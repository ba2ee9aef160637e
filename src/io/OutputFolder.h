// The folder a run's files go to, checked before the run computes anything:
// a prefix that names a folder which does not exist, or cannot take new
// files, would otherwise be found only once the results are ready.
#pragma once

#include <optional>
#include <string>

namespace vialpolicy {

// The folder of the files named PREFIX followed by a name: the prefix up to
// and with its last "/" ("out/" of "out/run-"), or the current folder.
std::string outputFolderOf(const std::string& prefix);

// Nothing when the prefix's folder exists and this process may create files
// in it; otherwise what is wrong, in one line without the program's name:
// "the folder out/ does not exist: create it, or give a PREFIX whose folder
// exists", "out/ is not a folder", "cannot create files in the folder out/:
// Permission denied".
std::optional<std::string> findOutputFolderFault(const std::string& prefix);

}  // namespace vialpolicy
