// Long computations called from Python: run off the interpreter's lock, on a
// thread of their own, while the calling thread watches for Ctrl-C and hands
// the fraction done to a progress callable. The interpreter stays free for
// the caller's other threads meanwhile, and a KeyboardInterrupt (or an
// exception from the progress callable) asks the computation to stop at its
// next session and is raised once it has, so nothing is left running.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <functional>

namespace vialpolicy::python {

// What the computation sees: whether it is asked to stop, and where to put
// its fraction done (0 to 1).
struct WatchedRun {
    std::atomic<bool> stop{false};
    std::atomic<double> fraction{0.0};
};

// Runs work to its end with the interpreter's lock released and returns
// normally unless the caller was interrupted or the progress callable
// raised: then that exception is raised here, after work has returned. An
// exception work throws is thrown here too (std::bad_alloc as MemoryError).
// progress is None or a callable taking the fraction done; it is called on
// the calling thread, a few times a second and once with 1.0 at the end.
void runWatched(const std::function<void(WatchedRun&)>& work, const pybind11::object& progress);

}  // namespace vialpolicy::python
