// Writing a file whole or not at all: what replaces a regular file, what is
// written through instead, what is refused, and what an interrupt leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "io/FileReplacement.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::namesIn;
using testing::readFile;
using testing::ScratchFolder;

// The reason a replacement failed, empty when it was done; the answer and
// the reason always agree.
std::string replaced(const std::string& path, const std::string& contents) {
    std::string err = "not set";
    const bool done = replaceFile(path, contents, &err);
    EXPECT_EQ(done, err.empty()) << err;
    return err;
}

TEST(FileReplacement, CreatesOrReplacesWholeAndLeavesNothingElse) {
    ScratchFolder folder;
    const std::string path = (folder.path / "out.csv").string();
    EXPECT_EQ(replaced(path, "first\n"), "");
    EXPECT_EQ(readFile(path), "first\n");
    EXPECT_EQ(replaced(path, "second, longer\n"), "");
    EXPECT_EQ(readFile(path), "second, longer\n");
    EXPECT_EQ(replaced(path, ""), "");
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"out.csv"});
}

TEST(FileReplacement, FailureLeavesTheOldFileAndNoPartialOne) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "taken");
    testing::writeFile(folder.path / "taken" / "inside", "kept");
    const std::string reasonMissing = replaced((folder.path / "missing" / "out.csv").string(), "x");
    EXPECT_EQ(reasonMissing.rfind("cannot create: ", 0), 0u) << reasonMissing;
    const std::string reasonTaken = replaced((folder.path / "taken").string(), "x");
    EXPECT_EQ(reasonTaken, "cannot create: Is a directory");  // a folder is never replaced
    EXPECT_EQ(replaced("", "x"), "cannot create: No such file or directory");
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"taken"});
    EXPECT_EQ(readFile(folder.path / "taken" / "inside"), "kept");
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

mode_t processUmask() {
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

TEST(FileReplacement, ModeIsKeptAndALinkStaysALink) {
    ScratchFolder folder;
    const std::filesystem::path kept = folder.path / "kept.csv";
    testing::writeFile(kept, "old\n");
    chmod(kept.c_str(), 0640);
    EXPECT_EQ(replaced(kept.string(), "new\n"), "");
    EXPECT_EQ(readFile(kept), "new\n");
    EXPECT_EQ(modeOf(kept) & 07777, 0640u);

    // A new file gets what creating it plainly would give.
    const std::filesystem::path fresh = folder.path / "fresh.csv";
    EXPECT_EQ(replaced(fresh.string(), "x"), "");
    EXPECT_EQ(modeOf(fresh) & 07777, 0666u & ~processUmask());

    // Through a link, the file it leads to is replaced; the link stays.
    const std::filesystem::path target = folder.path / "target.csv";
    testing::writeFile(target, "old target\n");
    chmod(target.c_str(), 0604);
    std::filesystem::create_symlink("target.csv", folder.path / "link.csv");
    EXPECT_EQ(replaced((folder.path / "link.csv").string(), "through the link\n"), "");
    EXPECT_TRUE(S_ISLNK(modeOf(folder.path / "link.csv")));
    EXPECT_EQ(readFile(target), "through the link\n");
    EXPECT_EQ(modeOf(target) & 07777, 0604u);
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"fresh.csv", "kept.csv", "link.csv", "target.csv"}));
}

TEST(FileReplacement, EveryLegalNameWorks) {
    ScratchFolder folder;
    // The temporary name does not grow with the target's: 255 bytes, the
    // longest name a folder holds, work as well as short ones.
    const std::string longest(255, 'p');
    EXPECT_EQ(replaced((folder.path / longest).string(), "long\n"), "");
    EXPECT_EQ(readFile(folder.path / longest), "long\n");
    EXPECT_EQ(replaced((folder.path / (longest + "q")).string(), "x"), "cannot create: File name too long");
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{longest});
}

TEST(FileReplacement, DevicesAndFifosAreWrittenThroughAndStay) {
    ScratchFolder folder;
    // A full disk behind a link: the write fails and says so; the link stays.
    std::filesystem::create_symlink("/dev/full", folder.path / "full.csv");
    EXPECT_EQ(replaced((folder.path / "full.csv").string(), "x"), "cannot write: No space left on device");
    EXPECT_TRUE(S_ISLNK(modeOf(folder.path / "full.csv")));
    std::filesystem::remove(folder.path / "full.csv");

    // A FIFO gets the contents, in order, and is still a FIFO.
    const std::filesystem::path fifo = folder.path / "fifo.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string contents(200000, 'f');  // more than a pipe holds at once
    std::string received;
    std::thread reader = testing::readInBackground(fifo, received);
    EXPECT_EQ(replaced(fifo.string(), contents), "");
    reader.join();
    EXPECT_EQ(received, contents);
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));

    if (geteuid() != 0) {
        GTEST_SKIP() << "making a device node needs the superuser";
    }
    // The null device, made here: written through, never replaced.
    const std::filesystem::path null = folder.path / "null";
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(replaced(null.string(), "into the void\n"), "");
    EXPECT_TRUE(S_ISCHR(modeOf(null)));
    std::filesystem::remove(null);
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"fifo.csv"});
}

// Runs work in a child process as an ordinary user when the tests run as
// the superuser (who may write any file), in this process otherwise.
int asOrdinaryUser(const std::function<bool()>& work) {
    if (geteuid() != 0) {
        return work() ? 0 : 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        const gid_t nogroup = 65534;
        const uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(nobody) != 0) {
            _exit(2);
        }
        _exit(work() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST(FileReplacement, FileThisUserMayNotWriteIsRefused) {
    ScratchFolder folder;
    std::filesystem::permissions(folder.path, std::filesystem::perms::all);
    const std::filesystem::path readOnly = folder.path / "read-only.csv";
    testing::writeFile(readOnly, "keep me\n");
    chmod(readOnly.c_str(), 0444);
    const std::filesystem::path open = folder.path / "open.csv";
    testing::writeFile(open, "replace me\n");
    chmod(open.c_str(), 0666);

    EXPECT_EQ(asOrdinaryUser([&] { return replaced(readOnly.string(), "x") == "cannot create: Permission denied"; }),
              0);
    EXPECT_EQ(asOrdinaryUser([&] { return replaced(open.string(), "replaced\n").empty(); }), 0);
    EXPECT_EQ(readFile(readOnly), "keep me\n");
    EXPECT_EQ(modeOf(readOnly) & 07777, 0444u);
    EXPECT_EQ(readFile(open), "replaced\n");
    EXPECT_EQ(modeOf(open) & 07777, 0666u);
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"open.csv", "read-only.csv"}));
}

// The signals that end a process and that a handler can catch: what a user,
// a shell, a batch system or a timer sends, and the faults.
std::vector<int> endingSignals() {
    std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE,
                             SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,   SIGXCPU, SIGVTALRM,
                             SIGPROF, SIGSYS,  SIGIO,   SIGPWR,  SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps the faults' signals for its own reports,
    // so the program never sees them at their default there.
    std::erase_if(signals, [](int signal) { return signal == SIGBUS || signal == SIGFPE || signal == SIGSEGV; });
#endif
    return signals;
}

// In a child process: opens path, writes part of it, and ends by the signal.
int endBySignalWhileWriting(const std::string& path, int signal) {
    const pid_t child = fork();
    if (child == 0) {
        const struct rlimit noCore {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // the faults' default action leaves no core file in the folder
        OutputFile file;
        if (!openOutput(file, path) || !writeOutput(file, "half a fi")) {
            _exit(1);
        }
        raise(signal);
        _exit(2);  // not reached: the signal ends the process
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(FileReplacement, SignalDuringTheWriteRemovesTheTemporaryFile) {
    for (int signal : endingSignals()) {
        SCOPED_TRACE(strsignal(signal));
        ScratchFolder folder;
        const std::filesystem::path path = folder.path / "out.csv";
        testing::writeFile(path, "old\n");
        const int status = endBySignalWhileWriting(path.string(), signal);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(readFile(path), "old\n");
        EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"out.csv"});
    }
}

// A link that leads to nothing yet names the file to create: it is written
// beside that name and renamed onto it, so that it too appears whole or not
// at all, and the link stays a link.
TEST(FileReplacement, ALinkToNothingYetNamesTheFileToWriteWhole) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "sub");
    std::filesystem::create_directory(folder.path / "other");
    // A link, a link in another folder that leads back relative to its own
    // folder, and a chain of two links.
    std::filesystem::create_symlink("target.csv", folder.path / "link.csv");
    std::filesystem::create_symlink("../other/far.csv", folder.path / "sub" / "relative.csv");
    std::filesystem::create_symlink("link.csv", folder.path / "chain.csv");

    const std::filesystem::path link = folder.path / "link.csv";
    const int status = endBySignalWhileWriting(link.string(), SIGINT);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_FALSE(std::filesystem::exists(folder.path / "target.csv"));
    EXPECT_EQ(namesIn(folder.path), (std::vector<std::string>{"chain.csv", "link.csv", "other", "sub"}));

    EXPECT_EQ(replaced((folder.path / "chain.csv").string(), "through two links\n"), "");
    EXPECT_EQ(readFile(folder.path / "target.csv"), "through two links\n");
    EXPECT_EQ(modeOf(folder.path / "target.csv") & 07777, 0666u & ~processUmask());
    EXPECT_EQ(replaced((folder.path / "sub" / "relative.csv").string(), "far\n"), "");
    EXPECT_EQ(readFile(folder.path / "other" / "far.csv"), "far\n");
    for (const char* name : {"link.csv", "chain.csv", "sub/relative.csv"}) {
        EXPECT_TRUE(S_ISLNK(modeOf(folder.path / name))) << name;
    }
    EXPECT_EQ(namesIn(folder.path / "other"), std::vector<std::string>{"far.csv"});
    EXPECT_EQ(namesIn(folder.path / "sub"), std::vector<std::string>{"relative.csv"});

    // A link into a folder that does not exist, and a loop of links, are refused.
    std::filesystem::create_symlink("missing/x.csv", folder.path / "nowhere.csv");
    EXPECT_EQ(replaced((folder.path / "nowhere.csv").string(), "x"), "cannot create: No such file or directory");
    std::filesystem::create_symlink("loop-b", folder.path / "loop-a");
    std::filesystem::create_symlink("loop-a", folder.path / "loop-b");
    EXPECT_EQ(replaced((folder.path / "loop-a").string(), "x"), "cannot create: Too many levels of symbolic links");
}

// The names of the program's own descriptors write through them, at their
// place and with their flags: after ">>" the output is appended.
TEST(FileReplacement, NamesOfTheProgramsDescriptorsAreWrittenThroughThem) {
    ScratchFolder folder;
    const std::filesystem::path log = folder.path / "log.csv";
    for (const std::string name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        testing::writeFile(log, "old\n");
        const pid_t child = fork();
        if (child == 0) {
            const int appended = open(log.c_str(), O_WRONLY | O_APPEND);
            if (appended < 0 || dup2(appended, STDOUT_FILENO) < 0) {
                _exit(3);
            }
            _exit(replaced(name, "new\n").empty() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(readFile(log), "old\nnew\n");
        EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"log.csv"});
    }
    EXPECT_EQ(replaced("/dev/fd/987654", "x"), "cannot create: Bad file descriptor");
}

}  // namespace
}  // namespace vialpolicy
