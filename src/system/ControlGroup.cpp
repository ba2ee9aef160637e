/*
 * Works out which control group folders apply to a process, from the text of its cgroup list and
 * mount table. One helper finds where the hierarchy is mounted, another the process's path inside
 * it, and cgroupFolders joins the two and climbs to the mount point. That part only handles text
 * the caller passes in; readSmallFile is what touches the disk.
 */
#include "system/ControlGroup.h"

#include <fstream>
#include <sstream>

namespace vialpolicy {

namespace {

// The parts are views into text, which must outlive them. Empty parts are kept, so "a,,b" gives
// three and an empty text gives one; the callers' field positions rely on this.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Compares whole entries, so "cpu" is not found in "cpuset,memory".
bool holdsWord(std::string_view list, std::string_view word) {
    for (std::string_view part : split(list, ',')) {
        if (part == word) {
            return true;
        }
    }
    return false;
}

// Where a hierarchy is mounted: for v2 the cgroup2 file system, for v1 the
// cgroup file system that carries the controller.
struct CgroupMount {
    std::string root;   // the hierarchy's folder that the mount shows
    std::string point;  // where it is mounted
};

std::optional<CgroupMount> findMount(std::string_view mountInfo, bool v2, std::string_view controller) {
    for (std::string_view line : split(mountInfo, '\n')) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) {
            continue;
        }
        const std::vector<std::string_view> fields = split(line.substr(0, dash), ' ');
        const std::vector<std::string_view> after = split(line.substr(dash + 3), ' ');
        // Guards the indexing below, which reaches fields[4] and after[2].
        if (fields.size() < 5 || after.size() < 3) {
            continue;
        }
        const bool matches = v2 ? after[0] == "cgroup2" : after[0] == "cgroup" && holdsWord(after[2], controller);
        if (matches) {
            return CgroupMount{std::string(fields[3]), std::string(fields[4])};
        }
    }
    return std::nullopt;
}

// The process's group in one hierarchy: the "0::PATH" line for v2, the line
// naming the controller for v1.
std::optional<std::string> findCgroupPath(std::string_view procCgroup, bool v2, std::string_view controller) {
    for (std::string_view line : split(procCgroup, '\n')) {
        const std::size_t first = line.find(':');
        // Only the first two colons divide the line, so a path may hold colons itself.
        // "4:cpu,cpuacct:/jobs/a" gives the controllers "cpu,cpuacct" and the path "/jobs/a".
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) {
            continue;
        }
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        if (v2 ? line.substr(0, first) == "0" && controllers.empty() : holdsWord(controllers, controller)) {
            return std::string(line.substr(second + 1));
        }
    }
    return std::nullopt;
}

}  // namespace

// The process's own group comes first and the mount point last, since a limit on an ancestor binds
// the process too. Empty when the mount or the path is not found.
std::vector<std::string> cgroupFolders(std::string_view procCgroup, std::string_view mountInfo, bool v2,
                                       std::string_view controller) {
    const std::optional<CgroupMount> mount = findMount(mountInfo, v2, controller);
    const std::optional<std::string> path = findCgroupPath(procCgroup, v2, controller);
    if (!mount || !path) {
        return {};
    }
    std::string relative = *path;
    // A mount may show only a subtree: with root "/box" and path "/box/app", what remains under
    // the mount point is "/app". A root of "/" is left alone, as removing it would take the slash
    // that joins the two.
    if (mount->root != "/" && relative.rfind(mount->root, 0) == 0) {
        relative.erase(0, mount->root.size());
    }
    std::vector<std::string> folders;
    for (;;) {
        // Dropping end slashes first turns a path of "/" into the mount point alone. From "/a/b"
        // the rounds add "/a/b", "/a" and then nothing to the mount point.
        while (!relative.empty() && relative.back() == '/') {
            relative.pop_back();
        }
        folders.push_back(mount->point + relative);
        if (relative.empty()) {
            return folders;
        }
        relative.erase(relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/'));
    }
}

// Gives nullopt when the file cannot be opened; an empty file gives an empty string. Reading to
// the end needs no file size, which kernel files often report as 0.
std::optional<std::string> readSmallFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace vialpolicy
