/*
 * Creates a new file next to the target, writes and closes it, then renames it over the target.
 * The first step to fail after the creation sets the reason, and a reason once set skips the
 * rename and removes the temporary file.
 */
#include "results/FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vialpolicy {

namespace {

// Reads errno, so it must be called before another library call can change it.
std::string failure(const char* action) { return std::string(action) + ": " + std::strerror(errno); }

// A name beside the target that no other writer of this or another process uses.
std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> serial{0};
    return path + ".part-" + std::to_string(getpid()) + '-' + std::to_string(serial.fetch_add(1));
}

bool writeAll(int descriptor, const std::string& contents) {
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = write(descriptor, contents.data() + written, contents.size() - written);
        if (n < 0) {
            // A signal interrupted the call before a byte was written, so the same remainder is
            // tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string replaceFile(const std::string& path, const std::string& contents) {
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = temporaryName(path);
        // O_EXCL refuses a name that exists, so a leftover file is not overwritten; EEXIST leads
        // to the next serial number.
        descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            return failure("cannot create");
        }
    }
    if (descriptor < 0) {
        return failure("cannot create");
    }
    std::string reason;
    if (!writeAll(descriptor, contents)) {
        reason = failure("cannot write");
    }
    // close can report a late write error, which must stop the rename.
    if (close(descriptor) != 0 && reason.empty()) {
        reason = failure("cannot write");
    }
    if (reason.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = failure("cannot replace");
    }
    if (!reason.empty()) {
        unlink(temporary.c_str());
    }
    return reason;
}

}  // namespace vialpolicy
