// The control group (cgroup) the process lives in: a container or a cluster
// job limits the memory and the processors of its processes through it. A
// parent group's limit binds its children too, so every limit is read from
// the process's own group and each parent up to the root of the hierarchy.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vialpolicy {

// The folders of the process's group and of each of its parents, innermost
// first, in the hierarchy that carries the given controller ("memory",
// "cpu"), found from the texts of /proc/self/cgroup and /proc/self/mountinfo.
// v2 is the unified hierarchy (cgroup2), which carries every controller; v1
// has one mount per controller set. Empty when the process has no such
// group or the hierarchy is not mounted where it can be read.
std::vector<std::string> cgroupFolders(std::string_view procCgroup, std::string_view mountInfo, bool v2,
                                       std::string_view controller);

// The whole content of a small file, or nothing when it cannot be read.
std::optional<std::string> readSmallFile(const std::string& path);

}  // namespace vialpolicy
