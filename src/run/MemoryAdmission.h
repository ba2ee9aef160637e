// Scenarios of a sweep run side by side only while the tables they hold
// together fit the memory the sweep may use: a scenario that fits alone
// waits until enough of it is given back, so that --jobs scenarios each of
// which fits are never started at once when together they do not.
//
// The room is a number fixed when the sweep's workers have started, not the
// room the system reports at each admission: that changes as the workers
// allocate (each thread's own malloc arena, the tables of the scenarios
// running), so a scenario that "fits when nothing else is admitted" by the
// system's count now may not by its count a moment later, and nobody would
// wake it. Against a fixed room a scenario waits only while another one is
// admitted, every admitted one is given back, and so every wait ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vialpolicy {

struct MemoryAdmission {
    std::uint64_t room = 0;      // the bytes the scenarios may hold together
    std::uint64_t admitted = 0;  // bytes held by the scenarios running now
    std::mutex lock;
    std::condition_variable released;
};

// Waits until bytes more fit beside what is admitted, and admits them.
// False at once, admitting nothing, when bytes alone exceed the room.
bool admitMemory(MemoryAdmission& admission, std::uint64_t bytes);

// Gives back bytes that admitMemory admitted, and wakes whoever waits.
void releaseMemory(MemoryAdmission& admission, std::uint64_t bytes);

// Bytes admitted for as long as it lives: given back however the scenario
// that holds them ends.
class AdmittedMemory {
public:
    AdmittedMemory(MemoryAdmission& admission, std::uint64_t bytes)
        : admission_(admission), bytes_(bytes), held_(admitMemory(admission, bytes)) {}
    ~AdmittedMemory() {
        if (held_) {
            releaseMemory(admission_, bytes_);
        }
    }
    AdmittedMemory(const AdmittedMemory&) = delete;
    AdmittedMemory& operator=(const AdmittedMemory&) = delete;
    bool held() const { return held_; }

private:
    MemoryAdmission& admission_;
    std::uint64_t bytes_;
    bool held_;
};

}  // namespace vialpolicy
