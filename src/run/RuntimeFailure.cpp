/*
 * Replaces the process's terminate handler with one that sorts the ending by the exception in
 * flight: a shortage is told through raw writes and an immediate exit, anything else goes to the
 * handler installed before.
 */
#include "run/RuntimeFailure.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace vialpolicy {

namespace {

const char* shortageProgram = "vialpolicy";
std::atomic<bool> progressLineOnErrors{false};
std::terminate_handler previousHandler = nullptr;

bool shortageInFlight() {
    const std::exception_ptr current = std::current_exception();
    if (!current) {
        return true;  // nothing could be thrown: the runtime had no memory for it
    }
    // Rethrowing is how the type behind the pointer is found; classes derived from std::bad_alloc,
    // such as std::bad_array_new_length, count too.
    try {
        std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Nothing here may allocate: the message is written as it stands.
[[noreturn]] void endForShortage() {
    if (shortageInFlight()) {
        constexpr const char* reason = ": not enough memory: the C++ runtime could not go on\n";
        if (progressLineOnErrors.load()) {
            const ssize_t ignoredEnd = write(STDERR_FILENO, "\n", 1);
            static_cast<void>(ignoredEnd);
        }
        const ssize_t ignoredName = write(STDERR_FILENO, shortageProgram, std::strlen(shortageProgram));
        const ssize_t ignoredReason = write(STDERR_FILENO, reason, std::strlen(reason));
        static_cast<void>(ignoredName);
        static_cast<void>(ignoredReason);
        // Skips exit handlers, static destructors and stream flushing, which could allocate again.
        _exit(1);
    }
    if (previousHandler != nullptr) {
        previousHandler();
    }
    std::abort();
}

}  // namespace

void markProgressLineOnErrors(bool open) { progressLineOnErrors.store(open); }

void endShortagesInOrder(const char* program) {
    // Only the pointer is kept, so the text must outlive every later termination.
    shortageProgram = program;
    const std::terminate_handler previous = std::set_terminate(endForShortage);
    // On a repeated call the previous handler is endForShortage itself; storing it would make it
    // call itself endlessly.
    if (previous != endForShortage) {
        previousHandler = previous;
    }
}

}  // namespace vialpolicy
