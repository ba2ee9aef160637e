// Scenarios of a sweep run side by side only while the tables they hold
// together fit the memory the process may use: a scenario that fits alone
// waits until enough of it is given back, so that --jobs scenarios each of
// which fits are never started at once when together they do not.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vialpolicy {

struct MemoryAdmission {
    std::function<bool(std::uint64_t)> fits;  // whether so many bytes fit the memory limit
    std::uint64_t admitted = 0;               // bytes held by the scenarios running now
    std::mutex lock;
    std::condition_variable released;
};

// Waits until bytes more fit beside what is admitted, and admits them.
// False at once, admitting nothing, when bytes alone do not fit.
bool admitMemory(MemoryAdmission& admission, std::uint64_t bytes);

// Gives back bytes that admitMemory admitted, and wakes whoever waits.
void releaseMemory(MemoryAdmission& admission, std::uint64_t bytes);

}  // namespace vialpolicy
