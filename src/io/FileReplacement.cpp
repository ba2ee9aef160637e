#include "io/FileReplacement.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

namespace vialpolicy {

namespace {

// The temporary files that exist right now, for the signal handler to remove.
// Names live in fixed buffers, so the handler neither allocates nor locks:
// it only reads a state and calls unlink, both safe inside a handler.
enum TemporaryState : int { slotFree = 0, slotFilling = 1, slotHoldsFile = 2 };

struct TemporaryEntry {
    std::atomic<int> state{slotFree};
    char name[PATH_MAX];
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states without a lock");

// A program writes its files one after the other; a few entries leave room
// for a caller that keeps several open.
constexpr int temporarySlots = 8;
TemporaryEntry temporaries[temporarySlots];

// Every signal whose default action ends the process and that a handler
// can catch: the interrupts and terminations a user or a batch system
// sends (SIGINT, SIGTERM, SIGHUP, SIGQUIT, the user signals, the timers, a
// CPU limit, a reader that went away), and the faults, after which the
// temporary files are of no more use than after any other end.
constexpr int endingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU,   SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

void removeTemporariesAndEnd(int signal) {
    for (TemporaryEntry& entry : temporaries) {
        if (entry.state.load(std::memory_order_acquire) == slotHoldsFile) {
            unlink(entry.name);
        }
    }
    // The signal is blocked while its handler runs: raised again with the
    // default action, it ends the process as soon as the handler returns,
    // with the status a shell reads as that signal (130, 143, 129, ...).
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signal, &defaultAction, nullptr);
    raise(signal);
}

void catchIfDefault(int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
        current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction handler {};
    handler.sa_handler = removeTemporariesAndEnd;
    // Every other signal waits while the handler runs, so that the list is
    // gone through once, whole.
    sigfillset(&handler.sa_mask);
    sigaction(signal, &handler, nullptr);
}

// Installed once, before the first output is opened, and only for signals
// that still have their default action: a signal that the caller ignores
// (nohup) or handles itself is left alone.
void installSignalHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : endingSignals) {
            catchIfDefault(signal);
        }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
        // The real-time signals also end the process unless caught.
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            catchIfDefault(signal);
        }
#endif
        // A file size limit (ulimit -f) would end the process with SIGXFSZ
        // at the write that passes it, with no word and the temporary file
        // left. Ignored, the write fails with EFBIG instead, and that output
        // fails like one on a full disk: named, with the system's reason.
        struct sigaction current {};
        if (sigaction(SIGXFSZ, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
            current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGXFSZ, &ignore, nullptr);
        }
    });
}

// Holds every signal back in this thread while a temporary file comes into
// being or goes away, so that none arrives between the file and its entry
// in the list.
struct SignalsHeld {
    sigset_t previous;
    SignalsHeld() {
        sigset_t held;
        sigfillset(&held);
        pthread_sigmask(SIG_BLOCK, &held, &previous);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// The permissions a new file gets: those a plain creation would give.
mode_t newFileMode() {
    static const mode_t mask = [] {
        // The process's file creation mask, read without changing it.
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Umask:", 0) == 0) {
                return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            }
        }
        const mode_t read = umask(022);
        umask(read);
        return read;
    }();
    return 0666 & ~mask;
}

bool fail(OutputFile& file, const char* action) {
    if (file.reason.empty()) {
        file.reason = std::string(action) + ": " + std::strerror(errno);
    }
    return false;
}

std::string folderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

// Creates the temporary file beside the file to write, with a name of its
// own length whatever the target's, and lists it for the signal handler.
bool createTemporary(OutputFile& file) {
    std::string name = folderOf(file.writtenPath) + ".vialpolicy-XXXXXX";
    if (name.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return fail(file, "cannot create");
    }
    SignalsHeld held;
    for (int slot = 0; slot < temporarySlots && file.temporarySlot < 0; ++slot) {
        int expected = slotFree;
        if (temporaries[slot].state.compare_exchange_strong(expected, slotFilling)) {
            file.temporarySlot = slot;
        }
    }
    char* pattern = name.data();
    if (file.temporarySlot >= 0) {
        pattern = temporaries[file.temporarySlot].name;
        std::memcpy(pattern, name.c_str(), name.size() + 1);
    }
    file.descriptor = mkostemp(pattern, O_CLOEXEC);
    const int created = errno;
    if (file.temporarySlot >= 0) {
        temporaries[file.temporarySlot].state.store(file.descriptor >= 0 ? slotHoldsFile : slotFree,
                                                    std::memory_order_release);
        if (file.descriptor < 0) {
            file.temporarySlot = -1;
        }
    }
    if (file.descriptor < 0) {
        errno = created;
        return fail(file, "cannot create");
    }
    file.temporaryPath = pattern;

    // The new file takes the place of the old one with its mode and, where
    // the system allows, its owner; a new name gets what creating it would give.
    if (file.keepOwner) {
        if (fchown(file.descriptor, file.owner, file.group) != 0) {
            [[maybe_unused]] const int ignored = fchown(file.descriptor, static_cast<uid_t>(-1), file.group);
        }
    }
    fchmod(file.descriptor, file.mode);
    return true;
}

void removeTemporary(OutputFile& file) {
    if (file.temporaryPath.empty()) {
        return;
    }
    SignalsHeld held;
    unlink(file.temporaryPath.c_str());
    file.temporaryPath.clear();
    if (file.temporarySlot >= 0) {
        temporaries[file.temporarySlot].state.store(slotFree, std::memory_order_release);
        file.temporarySlot = -1;
    }
}

}  // namespace

OutputFile::~OutputFile() {
    if (descriptor >= 0) {
        close(descriptor);
    }
    removeTemporary(*this);
}

namespace {

// The descriptor a name stands for when it names one of the process's own
// open files ("-" and /dev/stdout for standard output, /dev/stderr,
// /dev/fd/N), or -1. Such an output is written to the descriptor the
// program was given, at its place and with its flags (appending after >>),
// rather than replacing the file those names lead to.
int descriptorNamed(const std::string& path) {
    if (path == "-" || path == "/dev/stdout") {
        return STDOUT_FILENO;
    }
    if (path == "/dev/stderr") {
        return STDERR_FILENO;
    }
    for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
        if (path.size() > prefix.size() && path.size() <= prefix.size() + 9 &&
            path.compare(0, prefix.size(), prefix) == 0 &&
            path.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
            return std::atoi(path.c_str() + prefix.size());
        }
    }
    return -1;
}

// Follows a chain of symbolic links from path to the name at its end, which
// may not exist yet (a dangling link). A relative link leads from the folder
// that holds it. False, with errno, for a loop or an unreadable link.
bool followLinks(const std::string& path, std::string& end, struct stat& status, bool& exists) {
    end = path;
    for (int hops = 0; hops <= 40; ++hops) {
        if (lstat(end.c_str(), &status) != 0) {
            if (errno != ENOENT) {
                return false;
            }
            exists = false;
            return true;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return true;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(end.c_str(), target.data(), target.size());
        if (length < 0) {
            return false;
        }
        if (static_cast<std::size_t>(length) >= target.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        end = !target.empty() && target[0] == '/' ? target : folderOf(end) + target;
    }
    errno = ELOOP;
    return false;
}

}  // namespace

bool openOutput(OutputFile& file, const std::string& path) {
    installSignalHandlers();
    file.path = path;
    file.writtenPath = path;
    struct stat status {};
    if (path.empty()) {
        errno = ENOENT;  // no name, so nothing to create
        return fail(file, "cannot create");
    }
    if (const int named = descriptorNamed(path); named >= 0) {
        file.descriptor = fcntl(named, F_DUPFD_CLOEXEC, 0);
        return file.descriptor >= 0 || fail(file, "cannot create");
    }

    // A link is followed to the name it leads to. When that is a regular
    // file, or nothing yet, the file is written beside it and renamed onto
    // it, as for a name given directly; the link stays a link.
    std::string named;
    bool exists = false;
    if (!followLinks(path, named, status, exists)) {
        return fail(file, "cannot create");
    }
    if (!exists) {
        file.writtenPath = named;
        file.mode = newFileMode();
        return createTemporary(file);
    }
    if (S_ISREG(status.st_mode)) {
        file.writtenPath = named;
        // Whether this user may write the file is what opening it for
        // writing, without truncating it, asks the system.
        const int probe = open(file.writtenPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            return fail(file, "cannot create");
        }
        close(probe);
        file.keepOwner = true;
        file.mode = status.st_mode & 07777;
        file.owner = status.st_uid;
        file.group = status.st_gid;
        return createTemporary(file);
    }
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return fail(file, "cannot create");
    }

    // A device or a FIFO, or a link to one, is written through, never replaced.
    file.descriptor = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
    if (file.descriptor < 0) {
        return fail(file, "cannot create");
    }
    return true;
}

bool writeOutput(OutputFile& file, std::string_view bytes) {
    if (!file.reason.empty() || file.descriptor < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(file.descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail(file, "cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

bool replacesTarget(const OutputFile& file) { return file.descriptor >= 0 && !file.temporaryPath.empty(); }

void startFlush(OutputFile& file) {
// (Linux only: WebAssembly's C library declares it without providing it.)
#if defined(SYNC_FILE_RANGE_WRITE) && !defined(__EMSCRIPTEN__)
    if (replacesTarget(file) && file.reason.empty()) {
        // Only a start: a failure shows when finishing waits for the disk.
        sync_file_range(file.descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#else
    (void)file;
#endif
}

bool settleOutput(OutputFile& file) {
    if (file.descriptor >= 0) {
        // The contents reach the disk before the name does, so that a crash
        // cannot leave the new name on an empty file.
        if (!file.temporaryPath.empty() && file.reason.empty() && fsync(file.descriptor) != 0) {
            fail(file, "cannot write");
        }
        if (close(file.descriptor) != 0) {
            fail(file, "cannot close");
        }
        file.descriptor = -1;
    }
    return file.reason.empty();
}

bool finishOutput(OutputFile& file) {
    settleOutput(file);
    if (!file.temporaryPath.empty() && file.reason.empty()) {
        SignalsHeld held;
        // Only a regular file is ever replaced, even one put there meanwhile.
        struct stat status {};
        if (lstat(file.writtenPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
            errno = EEXIST;
            fail(file, "cannot replace");
        } else if (std::rename(file.temporaryPath.c_str(), file.writtenPath.c_str()) != 0) {
            fail(file, "cannot replace");
        } else {
            file.temporaryPath.clear();
            if (file.temporarySlot >= 0) {
                temporaries[file.temporarySlot].state.store(slotFree, std::memory_order_release);
                file.temporarySlot = -1;
            }
        }
    }
    removeTemporary(file);
    return file.reason.empty();
}

bool replaceFile(const std::string& path, const std::string& contents, std::string* err) {
    OutputFile file;
    if (openOutput(file, path) && writeOutput(file, contents)) {
        finishOutput(file);
    }
    *err = file.reason;
    return file.reason.empty();
}

}  // namespace vialpolicy
