/*
 * Settles how many workers a run starts. An accepted environment setting wins outright, even above
 * the processors available. Otherwise the count comes from the affinity mask, or the hardware
 * count when the mask gives none, and is cut to the smallest control group quota. An unreadable or
 * malformed quota file turns into an absent value on the way, which limits nothing. The processor
 * count is kept after the first call, while the environment is read at each.
 */
#include "system/Workers.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#if !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

#include "system/ControlGroup.h"

namespace vialpolicy {

namespace {

// The number must fill the text once trailing newlines and spaces are off: "12x" and "" give
// nothing, while "-1" passes as a value.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A quota of time per period, in processors rounded up; nothing for no limit.
std::optional<int> processorsOfQuota(std::optional<std::int64_t> quota, std::optional<std::int64_t> period) {
    if (!quota || !period || *quota <= 0 || *period <= 0) {
        return std::nullopt;  // "max", -1 (v1's none) or nothing readable
    }
    // 150000 over 100000 gives 1 + 1 = 2, and 50000 over 100000 gives 0 + 1 = 1, so a set quota
    // never yields 0.
    const std::int64_t processors = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    return static_cast<int>(std::min<std::int64_t>(processors, 1 << 20));
}

// A plain std::min would let an empty optional win, as it orders below every value; here empty
// means no limit.
std::optional<int> smaller(std::optional<int> a, std::optional<int> b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return std::min(*a, *b);
}

std::string readText(const std::string& path) { return readSmallFile(path).value_or(std::string()); }

}  // namespace

std::optional<int> processorsOfCpuMax(std::string_view text) {
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    return processorsOfQuota(wholeNumber(text.substr(0, space)), wholeNumber(text.substr(space + 1)));
}

std::optional<int> cgroupProcessorLimit(std::string_view procCgroup, std::string_view mountInfo) {
    std::optional<int> limit;
    for (const std::string& folder : cgroupFolders(procCgroup, mountInfo, true, "cpu")) {
        limit = smaller(limit, processorsOfCpuMax(readText(folder + "/cpu.max")));
    }
    for (const std::string& folder : cgroupFolders(procCgroup, mountInfo, false, "cpu")) {
        limit = smaller(limit, processorsOfQuota(wholeNumber(readText(folder + "/cpu.cfs_quota_us")),
                                                 wholeNumber(readText(folder + "/cpu.cfs_period_us"))));
    }
    return limit;
}

int usableProcessors() {
#if defined(__EMSCRIPTEN__)
    return 1;  // the WebAssembly build runs without threads
#else
    static const int processors = [] {
        int count = 0;
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
            count = CPU_COUNT(&allowed);
        }
        // Also reached when the call fails, as it does where the kernel's mask is larger than
        // cpu_set_t.
        if (count < 1) {
            count = static_cast<int>(std::min(std::thread::hardware_concurrency(), 1u << 20));
        }
        const std::optional<int> limit =
            cgroupProcessorLimit(readText("/proc/self/cgroup"), readText("/proc/self/mountinfo"));
        if (limit && *limit < count) {
            count = *limit;
        }
        // hardware_concurrency may return 0 when it cannot tell.
        return count >= 1 ? count : 1;
    }();
    return processors;
#endif
}

int defaultWorkers() {
    if (const char* text = std::getenv("VIALPOLICY_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        // An overflowing number comes back as LONG_MAX or LONG_MIN and fails the range.
        if (end != text && *end == '\0' && value >= 1 && value <= 1024) {
            return static_cast<int>(value);
        }
    }
    return usableProcessors();
}

}  // namespace vialpolicy
