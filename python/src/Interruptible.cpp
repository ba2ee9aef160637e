#include "Interruptible.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace py = pybind11;

namespace vialpolicy::python {

namespace {

// How often the calling thread looks for Ctrl-C and shows progress. A stop
// takes effect at the next session, so an interruption lands well within a
// second for every run whose sessions take less than that.
constexpr std::chrono::milliseconds watchInterval{100};

struct Completion {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
};

// A Python exception taken out of the interpreter's error state, to be put
// back once the computation has ended.
struct PendingError {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;

    bool held() const { return type != nullptr; }
    void take() { PyErr_Fetch(&type, &value, &traceback); }
    [[noreturn]] void raise() {
        PyErr_Restore(type, value, traceback);
        throw py::error_already_set();
    }
};

}  // namespace

void runWatched(const std::function<void(WatchedRun&)>& work, const py::object& progress) {
    WatchedRun run;
    Completion completion;
    PendingError pending;
    const bool showProgress = !progress.is_none();
    const auto body = [&] {
        try {
            work(run);
        } catch (...) {
            completion.failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> guard(completion.lock);
            completion.done = true;
        }
        completion.finished.notify_all();
    };

    {
        py::gil_scoped_release released;
        std::thread computation;
        try {
            computation = std::thread(body);
        } catch (const std::system_error&) {
            // No thread to be had: the computation runs here, without a watch.
            body();
        }
        if (computation.joinable()) {
            std::unique_lock<std::mutex> guard(completion.lock);
            while (!completion.finished.wait_for(guard, watchInterval, [&] { return completion.done; })) {
                guard.unlock();
                {
                    py::gil_scoped_acquire held;
                    if (!pending.held()) {
                        // Signals reach Python's handlers only on the main
                        // thread; elsewhere this finds nothing.
                        if (PyErr_CheckSignals() != 0) {
                            pending.take();
                        } else if (showProgress) {
                            try {
                                progress(run.fraction.load(std::memory_order_relaxed));
                            } catch (py::error_already_set& error) {
                                error.restore();
                                pending.take();
                            }
                        }
                        if (pending.held()) {
                            run.stop.store(true, std::memory_order_relaxed);
                        }
                    }
                }
                guard.lock();
            }
            guard.unlock();
            computation.join();
        }
    }
    if (pending.held()) {
        pending.raise();
    }
    if (completion.failure) {
        std::rethrow_exception(completion.failure);
    }
    // A Ctrl-C that came after the last look still interrupts, as it would
    // have a moment earlier: the results are then not handed out.
    if (PyErr_CheckSignals() != 0) {
        throw py::error_already_set();
    }
    if (showProgress) {
        progress(1.0);
    }
}

}  // namespace vialpolicy::python
