#include "system/MemoryBudget.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

#include "model/SaturatingSize.h"
#include "system/ControlGroup.h"

namespace vialpolicy {

namespace {

std::string inGiB(std::uint64_t bytes) {
    std::ostringstream text;
    text.precision(3);
    text << static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0) << " GiB";
    return text.str();
}

std::string readText(const std::string& path) { return readSmallFile(path).value_or(std::string()); }

// The room left under a limit when used bytes are taken already.
std::uint64_t roomUnder(std::uint64_t limit, std::uint64_t used) {
    if (limit == noMemoryLimit) {
        return noMemoryLimit;
    }
    return limit > used ? limit - used : 0;
}

// The smallest room in the group and every parent: a parent's limit binds
// its children too, and what the group's processes (this one among them)
// hold already counts against it.
std::uint64_t roomInHierarchy(std::string_view procCgroup, std::string_view mountInfo, bool v2) {
    const char* limitFile = v2 ? "/memory.max" : "/memory.limit_in_bytes";
    const char* usedFile = v2 ? "/memory.current" : "/memory.usage_in_bytes";
    std::uint64_t room = noMemoryLimit;
    for (const std::string& folder : cgroupFolders(procCgroup, mountInfo, v2, "memory")) {
        const std::uint64_t limit = cgroupLimitOfText(readText(folder + limitFile));
        if (limit == noMemoryLimit) {
            continue;
        }
        const std::uint64_t used = cgroupLimitOfText(readText(folder + usedFile));
        room = std::min(room, roomUnder(limit, used == noMemoryLimit ? 0 : used));
    }
    return room;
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
    return std::min(roomInHierarchy(procCgroup, mountInfo, true), roomInHierarchy(procCgroup, mountInfo, false));
}

std::uint64_t addressSpaceRoom(std::uint64_t limitBytes, std::uint64_t mappedBytes) {
    if (limitBytes == noMemoryLimit) {
        return noMemoryLimit;
    }
    return limitBytes > mappedBytes ? limitBytes - mappedBytes : 0;
}

MemoryLimit processMemoryLimit() {
    // The machine's memory and the control group's room are read once a
    // process: a sweep asks for every scenario, and reading the group's files
    // again each time would cost more than evaluating a small scenario. The
    // address-space room is asked each time (a system call, and the file
    // of what is mapped only under a limit), as the run's own tables fill it.
    static const MemoryLimit fixed = [] {
        MemoryLimit found{physicalMemoryBytes(), MemoryLimitKind::physicalMemory};
        const std::uint64_t cgroup =
            cgroupMemoryLimit(readText("/proc/self/cgroup"), readText("/proc/self/mountinfo"));
        if (cgroup < found.bytes) {
            found = {cgroup, MemoryLimitKind::cgroupLimit};
        }
        return found;
    }();
    MemoryLimit limit = fixed;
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

std::size_t threadsFittingRoom(std::size_t wanted, std::uint64_t room, std::uint64_t perThread,
                               std::uint64_t largestNeed) {
    if (perThread == 0) {
        return wanted;
    }
    const std::uint64_t beside = room > largestNeed ? room - largestNeed : 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(wanted, std::min(room / 2, beside) / perThread));
}

std::size_t threadsWithinAddressSpace(std::size_t wanted, std::uint64_t largestNeed) {
#if defined(__EMSCRIPTEN__)
    (void)largestNeed;
    return wanted;
#else
    struct rlimit addressSpace {};
    if (getrlimit(RLIMIT_AS, &addressSpace) != 0 || addressSpace.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    // The stack a thread is given unless it asks otherwise (as std::thread
    // does not), with a guard page and the thread's own records beside it.
    std::size_t stack = 8u << 20;
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    }
#if defined(__GLIBC__)
    // glibc gives a thread that allocates an arena of its own, reserved
    // whole: twice the largest size it serves from its heaps rather than
    // by a mapping of their own (4 MiB times the size of a long).
    constexpr std::uint64_t arena = 2u * 4u * 1024u * 1024u * sizeof(long);
#else
    constexpr std::uint64_t arena = 0;
#endif
    const std::uint64_t perThread = static_cast<std::uint64_t>(stack) + (1u << 20) + arena;
    const std::uint64_t room = addressSpaceRoom(addressSpace.rlim_cur, mappedBytes());
    return threadsFittingRoom(wanted, room, perThread, largestNeed);
#endif
}

bool fitsInMemory(std::uint64_t bytes) { return !findMemoryShortage(bytes).has_value(); }

std::string describeMemoryShortage(const MemoryShortage& shortage, const char* program) {
    return describeMemoryShortage(shortage, program, "the tables of this run");
}

std::string describeMemoryShortage(const MemoryShortage& shortage, const char* program, const std::string& needing) {
    std::ostringstream line;
    if (program != nullptr && *program != '\0') {
        line << program << ": ";
    }
    line << "not enough memory: " << needing << " need ";
    if (shortage.neededBytes == noMemoryLimit) {
        line << "more than 2^64 bytes";
    } else {
        line << shortage.neededBytes << " bytes (" << inGiB(shortage.neededBytes) << ")";
    }
    if (shortage.neededBytes != noMemoryLimit && shortage.neededBytes <= shortage.availableBytes) {
        // The count fitted the room, but the system did not give the memory
        // (other processes hold it, or the address space is cut up): a need
        // that fits is not told as if it did not.
        line << ", within the " << shortage.availableBytes << " bytes (" << inGiB(shortage.availableBytes)
             << ") the process may use (" << limitName(shortage.limitedBy)
             << "), but the system could not give them now";
        return line.str();
    }
    line << ", the process may use " << shortage.availableBytes << " bytes (" << inGiB(shortage.availableBytes)
         << ") (" << limitName(shortage.limitedBy) << ")";
    return line.str();
}

}  // namespace vialpolicy
