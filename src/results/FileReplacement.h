// Writing an output file whole or not at all: the contents go to a new file
// beside the target, which is renamed over the target once it is complete,
// so a reader never sees half a file and an old file stays intact when the
// new one cannot be written.
#pragma once

#include <string>

namespace vialpolicy {

// Empty on success; otherwise the reason, and no temporary file is left.
std::string replaceFile(const std::string& path, const std::string& contents);

}  // namespace vialpolicy
