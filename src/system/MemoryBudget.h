// How much memory a run may use where it actually runs: the machine's
// physical memory, the memory limit of the control group the process lives
// in (a container, a cluster job), and the address space the process may
// still map (ulimit -v). A run whose tables do not fit the smallest of these
// is stopped before anything is allocated, with one line saying which limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vialpolicy {

// No limit of this kind.
inline constexpr std::uint64_t noMemoryLimit = UINT64_MAX;

enum class MemoryLimitKind { physicalMemory, cgroupLimit, addressSpaceLimit };

struct MemoryLimit {
    std::uint64_t bytes = noMemoryLimit;
    MemoryLimitKind kind = MemoryLimitKind::physicalMemory;
};

// A run whose tables need more than the process may use.
struct MemoryShortage {
    std::uint64_t neededBytes = 0;  // noMemoryLimit: more than 2^64
    std::uint64_t availableBytes = 0;
    MemoryLimitKind limitedBy = MemoryLimitKind::physicalMemory;
};

// The machine's physical memory in bytes.
std::uint64_t physicalMemoryBytes();

// A control group's limit as its file holds it: memory.max ("max" for none)
// or memory.limit_in_bytes. noMemoryLimit when there is none or the text is
// not a number.
std::uint64_t cgroupLimitOfText(std::string_view text);

// The memory the process's control group may still take: for the group and
// each parent that sets a limit (cgroup v2 memory.max, v1
// memory.limit_in_bytes), the limit less what the group holds already
// (memory.current, memory.usage_in_bytes), the smallest of them. The group
// is found from the texts of /proc/self/cgroup and /proc/self/mountinfo, and
// its files are read under the mount points they name. noMemoryLimit when no
// limit is set or found.
std::uint64_t cgroupMemoryLimit(std::string_view procCgroup, std::string_view mountInfo);

// The address space still free under a limit (RLIMIT_AS, noMemoryLimit for
// none) when mappedBytes are already mapped.
std::uint64_t addressSpaceRoom(std::uint64_t limitBytes, std::uint64_t mappedBytes);

// The smallest of the three limits for this process: the machine's memory
// and the control group's room as they were when first asked, the
// address-space room now.
MemoryLimit processMemoryLimit();

// The shortage of a run needing these bytes under the given limit, if any.
std::optional<MemoryShortage> findMemoryShortage(std::uint64_t neededBytes, const MemoryLimit& limit);
std::optional<MemoryShortage> findMemoryShortage(std::uint64_t neededBytes);

bool fitsInMemory(std::uint64_t bytes);

// How many of `wanted` threads more may be started beside the calling one
// whose work allocates as it goes (a sweep's scenarios): under an
// address-space limit every thread's stack is mapped whole when the thread
// starts, and its first allocation reserves a malloc arena of its own
// (64 MiB with glibc on a 64-bit system), which stay mapped. Once the
// threads have filled the room, the work that passed its memory check fails
// to allocate. The threads take at most half the room there is now, and
// leave room for largestNeed, the largest work that is to run, so that
// whatever fits alone still fits beside them; without such a limit, every
// one.
std::size_t threadsWithinAddressSpace(std::size_t wanted, std::uint64_t largestNeed = 0);

// The rule itself: of `wanted` threads taking perThread bytes each, as many
// as leave room for largestNeed and take at most half of room.
std::size_t threadsFittingRoom(std::size_t wanted, std::uint64_t room, std::uint64_t perThread,
                               std::uint64_t largestNeed);

// One line: "PROGRAM: not enough memory: the tables of this run need X bytes
// (Y GiB), the process may use Z bytes (W GiB) (the cgroup limit)"; without
// "PROGRAM: " for an empty program, as a module or a grid's row tells it.
std::string describeMemoryShortage(const MemoryShortage& shortage, const char* program);
// The same line for what `needing` names ("the outcomes of 5000 horizons"),
// which takes the plural verb.
std::string describeMemoryShortage(const MemoryShortage& shortage, const char* program, const std::string& needing);

}  // namespace vialpolicy
