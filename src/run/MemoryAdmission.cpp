#include "run/MemoryAdmission.h"

#include "model/SaturatingSize.h"

namespace vialpolicy {

bool admitMemory(MemoryAdmission& admission, std::uint64_t bytes) {
    if (!admission.fits(bytes)) {
        return false;
    }
    std::unique_lock<std::mutex> hold(admission.lock);
    // With nothing admitted the scenario fits, so whoever waits is woken by
    // a release and the waits always end.
    admission.released.wait(hold, [&] { return admission.fits(saturatingAdd(admission.admitted, bytes)); });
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
