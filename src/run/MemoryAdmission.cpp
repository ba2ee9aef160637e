#include "run/MemoryAdmission.h"

namespace vialpolicy {

bool admitMemory(MemoryAdmission& admission, std::uint64_t bytes) {
    std::unique_lock<std::mutex> hold(admission.lock);
    if (bytes > admission.room) {
        return false;
    }
    // With nothing admitted the scenario fits, so it waits only while some
    // other scenario holds memory, which that one gives back as it ends.
    admission.released.wait(hold, [&] { return admission.admitted <= admission.room - bytes; });
    admission.admitted += bytes;
    return true;
}

void releaseMemory(MemoryAdmission& admission, std::uint64_t bytes) {
    {
        const std::lock_guard<std::mutex> hold(admission.lock);
        admission.admitted -= bytes;
    }
    admission.released.notify_all();
}

}  // namespace vialpolicy
