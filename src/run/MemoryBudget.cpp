/*
 * Measures the machine's physical memory through sysconf, decides whether a number of bytes fits
 * it, and words the refusal when it does not. Nothing is cached, so the check and the message each
 * ask the system again.
 */
#include "run/MemoryBudget.h"

#include <limits>
#include <sstream>
#include <unistd.h>

#include "model/SaturatingSize.h"

namespace vialpolicy {

namespace {

std::string inGiB(std::uint64_t bytes) {
    std::ostringstream text;
    // Three significant digits, not three decimals: 1500000000 bytes become "1.4 GiB".
    text.precision(3);
    text << static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0) << " GiB";
    return text.str();
}

}  // namespace

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it cannot tell; the largest count then stands for unknown memory, so
    // that no run is refused.
    if (pages <= 0 || pageSize <= 0) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return saturatingMultiply(static_cast<std::uint64_t>(pages), static_cast<std::uint64_t>(pageSize));
}

bool fitsInMemory(std::uint64_t bytes) { return bytes <= physicalMemoryBytes(); }

std::string memoryShortage(std::uint64_t bytes) {
    std::ostringstream line;
    line << "vialpolicy: not enough memory: the tables of this run need ";
    // A saturated sum is no real byte count, so it is not printed as one.
    if (bytes == std::numeric_limits<std::uint64_t>::max()) {
        line << "more than 2^64 bytes";
    } else {
        line << bytes << " bytes (" << inGiB(bytes) << ")";
    }
    const std::uint64_t physical = physicalMemoryBytes();
    line << ", the machine has " << physical << " bytes (" << inGiB(physical) << ")";
    return line.str();
}

}  // namespace vialpolicy
