#include "system/MemoryBudget.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "model/SaturatingSize.h"

namespace vialpolicy {

namespace {

std::string inGiB(std::uint64_t bytes) {
    std::ostringstream text;
    text.precision(3);
    text << static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0) << " GiB";
    return text.str();
}

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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

bool holdsWord(std::string_view list, std::string_view word) {
    for (std::string_view part : split(list, ',')) {
        if (part == word) {
            return true;
        }
    }
    return false;
}

// Where a cgroup hierarchy is mounted: for v2 the cgroup2 file system, for
// v1 the cgroup file system that carries the memory controller.
struct CgroupMount {
    std::string root;   // the hierarchy's folder that the mount shows
    std::string point;  // where it is mounted
};

std::optional<CgroupMount> findMount(std::string_view mountInfo, bool v2) {
    for (std::string_view line : split(mountInfo, '\n')) {
        // ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS
        const std::size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) {
            continue;
        }
        const std::vector<std::string_view> fields = split(line.substr(0, dash), ' ');
        const std::vector<std::string_view> after = split(line.substr(dash + 3), ' ');
        if (fields.size() < 5 || after.size() < 3) {
            continue;
        }
        const bool matches = v2 ? after[0] == "cgroup2" : after[0] == "cgroup" && holdsWord(after[2], "memory");
        if (matches) {
            return CgroupMount{std::string(fields[3]), std::string(fields[4])};
        }
    }
    return std::nullopt;
}

// The process's cgroup in one hierarchy: the "0::PATH" line for v2, the line
// naming the memory controller for v1.
std::optional<std::string> findCgroupPath(std::string_view procCgroup, bool v2) {
    for (std::string_view line : split(procCgroup, '\n')) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) {
            continue;
        }
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        if (v2 ? line.substr(0, first) == "0" && controllers.empty() : holdsWord(controllers, "memory")) {
            return std::string(line.substr(second + 1));
        }
    }
    return std::nullopt;
}

// The smallest limit of the cgroup and every parent up to the mount point:
// a parent's limit binds its children too.
std::uint64_t limitInHierarchy(std::string_view procCgroup, std::string_view mountInfo, bool v2) {
    const std::optional<CgroupMount> mount = findMount(mountInfo, v2);
    const std::optional<std::string> path = findCgroupPath(procCgroup, v2);
    if (!mount || !path) {
        return noMemoryLimit;
    }
    std::string relative = *path;
    if (mount->root != "/" && relative.rfind(mount->root, 0) == 0) {
        relative.erase(0, mount->root.size());
    }
    const char* fileName = v2 ? "/memory.max" : "/memory.limit_in_bytes";
    std::uint64_t limit = noMemoryLimit;
    for (;;) {
        while (!relative.empty() && relative.back() == '/') {
            relative.pop_back();
        }
        limit = std::min(limit, cgroupLimitOfText(readText(mount->point + relative + fileName)));
        if (relative.empty()) {
            return limit;
        }
        relative.erase(relative.rfind('/') == std::string::npos ? 0 : relative.rfind('/'));
    }
}

// Bytes the process maps now: the first field of /proc/self/statm, in pages.
std::uint64_t mappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) {
        return 0;
    }
    return saturatingMultiply(pages, static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)));
}

const char* limitName(MemoryLimitKind kind) {
    switch (kind) {
        case MemoryLimitKind::cgroupLimit:
            return "the memory limit of its control group";
        case MemoryLimitKind::addressSpaceLimit:
            return "the address-space limit, ulimit -v, less what the process already maps";
        case MemoryLimitKind::physicalMemory:
            break;
    }
#if defined(__EMSCRIPTEN__)
    // There the system's memory is the most that the module's memory may grow to.
    return "the most memory a WebAssembly module may have";
#else
    return "the machine's physical memory";
#endif
}

}  // namespace

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return noMemoryLimit;
    }
    return saturatingMultiply(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(pageSize));
}

std::uint64_t cgroupLimitOfText(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    std::uint64_t bytes = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return noMemoryLimit;  // "max", or nothing readable
    }
    return bytes;
}

std::uint64_t cgroupMemoryLimit(std::string_view procCgroup, std::string_view mountInfo) {
    return std::min(limitInHierarchy(procCgroup, mountInfo, true), limitInHierarchy(procCgroup, mountInfo, false));
}

std::uint64_t addressSpaceRoom(std::uint64_t limitBytes, std::uint64_t mappedBytes) {
    if (limitBytes == noMemoryLimit) {
        return noMemoryLimit;
    }
    return limitBytes > mappedBytes ? limitBytes - mappedBytes : 0;
}

MemoryLimit processMemoryLimit() {
    MemoryLimit limit{physicalMemoryBytes(), MemoryLimitKind::physicalMemory};
    const std::uint64_t cgroup = cgroupMemoryLimit(readText("/proc/self/cgroup"), readText("/proc/self/mountinfo"));
    if (cgroup < limit.bytes) {
        limit = {cgroup, MemoryLimitKind::cgroupLimit};
    }
    struct rlimit addressSpace {};
    if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t room = addressSpaceRoom(addressSpace.rlim_cur, mappedBytes());
        if (room < limit.bytes) {
            limit = {room, MemoryLimitKind::addressSpaceLimit};
        }
    }
    return limit;
}

std::optional<MemoryShortage> findMemoryShortage(std::uint64_t neededBytes, const MemoryLimit& limit) {
    if (neededBytes <= limit.bytes) {
        return std::nullopt;
    }
    return MemoryShortage{neededBytes, limit.bytes, limit.kind};
}

std::optional<MemoryShortage> findMemoryShortage(std::uint64_t neededBytes) {
    return findMemoryShortage(neededBytes, processMemoryLimit());
}

bool fitsInMemory(std::uint64_t bytes) { return !findMemoryShortage(bytes).has_value(); }

std::string describeMemoryShortage(const MemoryShortage& shortage, const char* program) {
    return describeMemoryShortage(shortage, program, "the tables of this run");
}

std::string describeMemoryShortage(const MemoryShortage& shortage, const char* program, const std::string& needing) {
    std::ostringstream line;
    line << program << ": not enough memory: " << needing << " need ";
    if (shortage.neededBytes == noMemoryLimit) {
        line << "more than 2^64 bytes";
    } else {
        line << shortage.neededBytes << " bytes (" << inGiB(shortage.neededBytes) << ")";
    }
    line << ", the process may use " << shortage.availableBytes << " bytes (" << inGiB(shortage.availableBytes)
         << ") (" << limitName(shortage.limitedBy) << ")";
    return line.str();
}

}  // namespace vialpolicy
