// The programs' output files under the faults a careless or hostile user
// meets: a run interrupted while it writes, two runs writing the same files
// at once, output paths that are devices, FIFOs, links or read-only files,
// names as long as a folder allows, and names that hold control characters.
// Each file is always either the old one or the new one, byte for byte.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::lines;
using testing::ProgramRun;
using testing::readFile;
using testing::resultFileNames;
using testing::runProgram;
using testing::ScratchFolder;

namespace fs = std::filesystem;

// A program started in the background, its output thrown away.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder) {
    return testing::startProgram(program, arguments, folder, "/dev/null", "/dev/null");
}

bool isTemporary(const fs::path& entry) { return entry.filename().string().rfind(".vialpolicy-", 0) == 0; }

std::size_t temporariesIn(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        count += isTemporary(entry.path()) ? 1 : 0;
    }
    return count;
}

ino_t inodeOf(const fs::path& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

std::vector<std::string> readResults(const fs::path& folder) {
    std::vector<std::string> contents;
    for (const std::string& name : resultFileNames()) {
        contents.push_back(readFile(folder / name));
    }
    return contents;
}

// Many rows and long ones, so that writing the files takes a noticeable
// moment; two demands give two different sets of files.
std::vector<std::string> largeRun(const char* demand) { return {"2000", demand, "1000", "1", "1", "0", ""}; }

TEST(OutputIntegrity, InterruptedRunLeavesEachFileOldOrNew) {
    ScratchFolder reference;
    ASSERT_EQ(testing::runVialpolicy(largeRun("1700"), reference.path).status, 0);
    const std::vector<std::string> newer = readResults(reference.path);

    struct Moment {
        int signal;
        std::size_t replaced;  // files already renamed into place when the signal comes
    };
    // Every signal that ends the process and can be caught, not only the
    // usual three: a quit from the keyboard, the user signals, the timers, a
    // CPU limit, a reader gone away. Those whose default leaves a core file
    // are asked to leave none.
    const struct rlimit noCore {0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    // (FileReplacement_test raises every such signal; these are the ones a
    // user or a batch system sends most.)
    const Moment moments[] = {
        {SIGINT, 0}, {SIGTERM, 2}, {SIGHUP, 4}, {SIGQUIT, 1}, {SIGUSR1, 3}, {SIGALRM, 0},
    };
    ScratchFolder olderRun;
    ASSERT_EQ(testing::runVialpolicy(largeRun("1500"), olderRun.path).status, 0);
    const std::vector<std::string> older = readResults(olderRun.path);
    for (const Moment moment : moments) {
        SCOPED_TRACE(std::string(strsignal(moment.signal)) + " after " + std::to_string(moment.replaced));
        ScratchFolder folder;
        for (const std::string& name : resultFileNames()) {
            fs::copy_file(olderRun.path / name, folder.path / name);
        }
        // The signal comes while a temporary file is being written, once the
        // files before it are in place. A run that finished before the
        // moment came left its files, which the next try replaces.
        bool caught = false;
        int status = 0;
        for (int attempt = 0; attempt < 8 && !caught; ++attempt) {
            std::vector<ino_t> oldInodes;
            for (const std::string& name : resultFileNames()) {
                oldInodes.push_back(inodeOf(folder.path / name));
            }
            const pid_t child = startProgram(VIALPOLICY_EXECUTABLE, largeRun("1700"), folder.path);
            ASSERT_GT(child, 0);
            for (;;) {
                if (waitpid(child, &status, WNOHANG) == child) {
                    break;  // finished before the moment came: try again
                }
                std::size_t replaced = 0;
                for (std::size_t i = 0; i < oldInodes.size(); ++i) {
                    replaced += inodeOf(folder.path / resultFileNames()[i]) != oldInodes[i] ? 1 : 0;
                }
                if (replaced == moment.replaced && temporariesIn(folder.path) > 0) {
                    kill(child, moment.signal);
                    waitpid(child, &status, 0);
                    caught = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        ASSERT_TRUE(caught) << "the run never reached the moment";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == moment.signal) << status;

        const std::vector<std::string> now = readResults(folder.path);
        for (std::size_t i = 0; i < now.size(); ++i) {
            SCOPED_TRACE(resultFileNames()[i]);
            EXPECT_TRUE(now[i] == older[i] || now[i] == newer[i]) << now[i].size() << " bytes";
            if (i < moment.replaced) {
                EXPECT_EQ(now[i], newer[i]);
            }
        }
        EXPECT_EQ(temporariesIn(folder.path), 0u);
        EXPECT_EQ(testing::entriesIn(folder.path), 5u);
    }
}

// A link named like a result file that leads to nothing yet, or to a
// regular file: the file it names appears whole or not at all, and an
// interrupt at any moment leaves no part of it.
TEST(OutputIntegrity, InterruptedRunThroughALinkToNothingLeavesNothingHalfWritten) {
    ScratchFolder reference;
    ASSERT_EQ(testing::runVialpolicy(largeRun("1700"), reference.path).status, 0);
    const std::vector<std::string> newer = readResults(reference.path);
    const std::string linked = resultFileNames()[1];

    struct Moment {
        const char* what;
        std::function<bool(const fs::path& folder)> reached;
        bool targetExists;  // the link leads to an older file, not to nothing
    };
    const Moment moments[] = {
        {"a temporary file exists", [](const fs::path& folder) { return temporariesIn(folder) > 0; }, false},
        {"every temporary file exists", [](const fs::path& folder) { return temporariesIn(folder) == 5; }, false},
        {"every temporary file exists, an older target",
         [](const fs::path& folder) { return temporariesIn(folder) == 5; }, true},
        {"the first file is in place",
         [](const fs::path& folder) { return fs::exists(folder / resultFileNames()[0]); }, false},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        ScratchFolder folder;
        bool caught = false;
        for (int attempt = 0; attempt < 8 && !caught; ++attempt) {
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(folder.path)) {
                fs::remove(entry.path(), ignored);
            }
            fs::create_symlink("target.csv", folder.path / linked);
            if (moment.targetExists) {
                testing::writeFile(folder.path / "target.csv", "old\n");
            }
            const pid_t child = startProgram(VIALPOLICY_EXECUTABLE, largeRun("1700"), folder.path);
            ASSERT_GT(child, 0);
            int status = 0;
            for (;;) {
                if (waitpid(child, &status, WNOHANG) == child) {
                    break;  // finished before the moment came: try again
                }
                if (moment.reached(folder.path)) {
                    kill(child, SIGINT);
                    waitpid(child, &status, 0);
                    caught = true;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (caught) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
            }
        }
        ASSERT_TRUE(caught) << "the run never reached the moment";
        EXPECT_TRUE(S_ISLNK(modeOf(folder.path / linked)));
        if (moment.targetExists) {
            const std::string now = readFile(folder.path / "target.csv");
            EXPECT_TRUE(now == "old\n" || now == newer[1]) << now.size() << " bytes";
        } else if (fs::exists(folder.path / "target.csv")) {
            EXPECT_EQ(readFile(folder.path / "target.csv"), newer[1]);
        }
        for (std::size_t i = 0; i < newer.size(); ++i) {
            if (i != 1 && fs::exists(folder.path / resultFileNames()[i])) {
                EXPECT_EQ(readFile(folder.path / resultFileNames()[i]), newer[i]) << resultFileNames()[i];
            }
        }
        EXPECT_EQ(temporariesIn(folder.path), 0u);
    }

    // Left to finish, the run puts the whole file where the link leads.
    ScratchFolder folder;
    fs::create_symlink("target.csv", folder.path / linked);
    ASSERT_EQ(testing::runVialpolicy(largeRun("1700"), folder.path).status, 0);
    EXPECT_TRUE(S_ISLNK(modeOf(folder.path / linked)));
    EXPECT_EQ(readFile(folder.path / "target.csv"), newer[1]);
}

// A small file system of its own, taken away again however the test ends.
struct SmallDisk {
    fs::path point;
    bool mounted = false;
    explicit SmallDisk(const fs::path& at) : point(at) {
        fs::create_directory(point);
        mounted = mount("tmpfs", point.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk() {
        if (mounted) {
            umount2(point.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
};

TEST(OutputIntegrity, FullDiskKeepsTheOldFilesAndNamesTheOnesThatFailed) {
    ScratchFolder folder;
    SmallDisk disk(folder.path / "disk");
    if (!disk.mounted) {
        GTEST_SKIP() << "cannot mount a small file system here (it needs the superuser)";
    }
    // A small run fits the 64 KB; a larger one does not.
    const std::vector<std::string> small{"10", "100", "20", "10", "20", "2", "disk/"};
    const std::vector<std::string> large{"100", "1000", "100", "10", "20", "2", "disk/"};
    ASSERT_EQ(testing::runVialpolicy(small, folder.path).status, 0);
    const std::vector<std::string> older = readResults(folder.path / "disk");
    ScratchFolder reference;
    fs::create_directory(reference.path / "disk");
    ASSERT_EQ(testing::runVialpolicy(large, reference.path).status, 0);
    const std::vector<std::string> newer = readResults(reference.path / "disk");

    const ProgramRun run = testing::runVialpolicy(large, folder.path);
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> now = readResults(folder.path / "disk");
    std::size_t kept = 0;
    for (std::size_t i = 0; i < now.size(); ++i) {
        SCOPED_TRACE(resultFileNames()[i]);
        EXPECT_TRUE(now[i] == older[i] || now[i] == newer[i]) << now[i].size() << " bytes";
        if (now[i] != newer[i]) {
            ++kept;
            EXPECT_NE(run.errors.find("disk/" + resultFileNames()[i] + ": cannot write: No space left on device"),
                      std::string::npos)
                << run.errors;
        }
    }
    EXPECT_GT(kept, 0u);
    EXPECT_EQ(lines(run.errors).size(), kept) << run.errors;
    EXPECT_EQ(temporariesIn(folder.path / "disk"), 0u);
    EXPECT_EQ(testing::entriesIn(folder.path / "disk"), 5u);
}

TEST(OutputIntegrity, ConcurrentRunsLeaveEachFileFromOneOfThem) {
    const std::vector<std::string> first{"300", "150", "400", "3", "2", "1", ""};
    const std::vector<std::string> second{"300", "250", "400", "3", "2", "1", ""};
    ScratchFolder firstAlone;
    ScratchFolder secondAlone;
    ASSERT_EQ(testing::runVialpolicy(first, firstAlone.path).status, 0);
    ASSERT_EQ(testing::runVialpolicy(second, secondAlone.path).status, 0);
    const std::vector<std::string> firstFiles = readResults(firstAlone.path);
    const std::vector<std::string> secondFiles = readResults(secondAlone.path);

    for (int round = 0; round < 3; ++round) {
        ScratchFolder folder;
        const pid_t a = startProgram(VIALPOLICY_EXECUTABLE, first, folder.path);
        const pid_t b = startProgram(VIALPOLICY_EXECUTABLE, second, folder.path);
        int statusA = 0;
        int statusB = 0;
        waitpid(a, &statusA, 0);
        waitpid(b, &statusB, 0);
        EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0);
        EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0);
        const std::vector<std::string> now = readResults(folder.path);
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_TRUE(now[i] == firstFiles[i] || now[i] == secondFiles[i]) << resultFileNames()[i];
        }
        EXPECT_EQ(testing::entriesIn(folder.path), 5u);
    }
}

// The programs, and the arguments that make each write one of its
// files under a given name (for the calculator, the longest of its five
// names, the others taking the same prefix).
struct OutputProgram {
    const char* name;
    std::string executable;
    std::function<std::vector<std::string>(const std::string& name)> arguments;
    std::string defaultName;  // the name that file has with no prefix
};

const std::string grid = "sessions,demand,vials,vial_size,slots,opening_slots\n2,3,2,2,3,1\n3,9,2,3,6,2\n";

std::vector<OutputProgram> outputPrograms() {
    const std::vector<std::string> model{"2", "3", "2", "2", "3", "1"};
    return {
        {"vialpolicy", VIALPOLICY_EXECUTABLE,
         [model](const std::string& name) {
             std::vector<std::string> arguments = model;
             arguments.push_back(name.substr(0, name.size() - std::string("GreedyExpectedVaccinations.CSV").size()));
             return arguments;
         },
         "GreedyExpectedVaccinations.CSV"},
        {"vialpolicy-report", VIALPOLICY_REPORT_EXECUTABLE,
         [model](const std::string& name) {
             std::vector<std::string> arguments = model;
             arguments.push_back(name.substr(0, name.size() - std::string("Report.html").size()));
             return arguments;
         },
         "Report.html"},
        {"vialpolicy-sweep", VIALPOLICY_SWEEP_EXECUTABLE,
         [](const std::string& name) { return std::vector<std::string>{"grid.csv", name}; }, "out.csv"},
        {"vialpolicy-simulate", VIALPOLICY_SIMULATE_EXECUTABLE,
         [model](const std::string& name) {
             std::vector<std::string> arguments = model;
             arguments.push_back(name.substr(0, name.size() - std::string("Simulation.CSV").size()));
             arguments.insert(arguments.end(), {"--horizons", "200"});
             return arguments;
         },
         "Simulation.CSV"},
    };
}

// What a program writes at a name when that name is free.
std::string plainOutput(const OutputProgram& program, const std::string& name) {
    ScratchFolder folder;
    testing::writeFile(folder.path / "grid.csv", grid);
    EXPECT_EQ(runProgram(program.executable, program.arguments(name), folder.path).status, 0);
    return readFile(folder.path / name);
}

TEST(OutputIntegrity, DevicesFifosAndLinksAreNeverReplaced) {
    for (const OutputProgram& program : outputPrograms()) {
        SCOPED_TRACE(program.name);
        const std::string name = program.defaultName;
        const std::string expected = plainOutput(program, name);
        ASSERT_FALSE(expected.empty());

        // A full disk behind a link: one line naming the path, status 1, the link kept.
        {
            ScratchFolder folder;
            testing::writeFile(folder.path / "grid.csv", grid);
            fs::create_symlink("/dev/full", folder.path / name);
            const ProgramRun run = runProgram(program.executable, program.arguments(name), folder.path);
            fs::remove(folder.path / name);  // nothing may ever follow it when the folder goes
            EXPECT_EQ(run.status, 1);
            // The sweep's progress lines come first; the failure is one line of its own.
            const std::vector<std::string> messages = lines(run.errors);
            ASSERT_FALSE(messages.empty());
            EXPECT_EQ(messages.back(), std::string(program.name) + ": " + name +
                                           ": cannot write: No space left on device");
            EXPECT_EQ(run.errors.find(name), run.errors.rfind(name)) << run.errors;
        }
        // A link to a regular file: the file gets the output, the link stays.
        {
            ScratchFolder folder;
            testing::writeFile(folder.path / "grid.csv", grid);
            testing::writeFile(folder.path / "elsewhere", "old\n");
            chmod((folder.path / "elsewhere").c_str(), 0640);
            fs::create_symlink("elsewhere", folder.path / name);
            EXPECT_EQ(runProgram(program.executable, program.arguments(name), folder.path).status, 0);
            EXPECT_TRUE(S_ISLNK(modeOf(folder.path / name)));
            EXPECT_EQ(readFile(folder.path / "elsewhere"), expected);
            EXPECT_EQ(modeOf(folder.path / "elsewhere") & 07777, 0640u);
            EXPECT_EQ(temporariesIn(folder.path), 0u);
        }
        // A FIFO: a reader gets the output, and it stays a FIFO.
        {
            ScratchFolder folder;
            testing::writeFile(folder.path / "grid.csv", grid);
            const fs::path fifo = folder.path / name;
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            std::string received;
            std::thread reader = testing::readInBackground(fifo, received);
            EXPECT_EQ(runProgram(program.executable, program.arguments(name), folder.path).status, 0);
            reader.join();
            EXPECT_EQ(received, expected);
            EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
        }
        // A device node: written through; it is still the null device.
        if (geteuid() == 0) {
            ScratchFolder folder;
            testing::writeFile(folder.path / "grid.csv", grid);
            const fs::path null = folder.path / name;
            ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
            EXPECT_EQ(runProgram(program.executable, program.arguments(name), folder.path).status, 0);
            EXPECT_TRUE(S_ISCHR(modeOf(null)));
            fs::remove(null);
            EXPECT_EQ(temporariesIn(folder.path), 0u);
        }
    }
}

TEST(OutputIntegrity, ModeKeptReadOnlyRefusedLongestNamesWork) {
    for (const OutputProgram& program : outputPrograms()) {
        SCOPED_TRACE(program.name);
        const std::string name = program.defaultName;
        const std::string expected = plainOutput(program, name);

        // A replaced file keeps its mode.
        ScratchFolder folder;
        testing::writeFile(folder.path / "grid.csv", grid);
        testing::writeFile(folder.path / name, "old\n");
        chmod((folder.path / name).c_str(), 0604);
        EXPECT_EQ(runProgram(program.executable, program.arguments(name), folder.path).status, 0);
        EXPECT_EQ(readFile(folder.path / name), expected);
        EXPECT_EQ(modeOf(folder.path / name) & 07777, 0604u);

        // The longest name a folder holds.
        const std::string longest = std::string(255 - name.size(), 'p') + name;
        EXPECT_EQ(runProgram(program.executable, program.arguments(longest), folder.path).status, 0);
        EXPECT_EQ(readFile(folder.path / longest), expected);
        EXPECT_EQ(temporariesIn(folder.path), 0u);

        // A file this user may not write is refused and left as it was. The
        // superuser may write anything, so the program then runs as nobody.
        ScratchFolder locked;
        fs::permissions(locked.path, fs::perms::all);
        testing::writeFile(locked.path / "grid.csv", grid);
        testing::writeFile(locked.path / name, "keep\n");
        chmod((locked.path / name).c_str(), 0444);
        std::vector<std::string> arguments = program.arguments(name);
        std::string executable = program.executable;
        if (geteuid() == 0) {
            arguments.insert(arguments.begin(),
                             {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program.executable});
            executable = "/usr/bin/setpriv";
            if (!fs::exists(executable)) {
                GTEST_SKIP() << "no setpriv to run as an ordinary user";
            }
        }
        const ProgramRun run = runProgram(executable, arguments, locked.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(name + ": cannot create: Permission denied"), std::string::npos) << run.errors;
        EXPECT_EQ(readFile(locked.path / name), "keep\n");
        EXPECT_EQ(modeOf(locked.path / name) & 07777, 0444u);
    }
}

// Runs a program with the size of any file it writes limited (ulimit -f):
// the limit is set for this process only while the program is started,
// which inherits it.
ProgramRun runWithFileSizeLimit(const std::string& program, const std::vector<std::string>& arguments,
                                const fs::path& folder, rlim_t bytes) {
    struct rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    struct rlimit limited = previous;
    limited.rlim_cur = bytes;
    // The program starts with SIGXFSZ at its default action, as from a
    // shell, even where this process has come to ignore it (an ignored
    // signal stays ignored in the programs it starts).
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    struct sigaction previousAction {};
    sigaction(SIGXFSZ, &defaultAction, &previousAction);
    setrlimit(RLIMIT_FSIZE, &limited);
    const ProgramRun run = runProgram(program, arguments, folder);
    setrlimit(RLIMIT_FSIZE, &previous);
    sigaction(SIGXFSZ, &previousAction, nullptr);
    return run;
}

// Under a file size limit a write fails with "File too large", as on a full
// disk: the output is named, the old file kept, no temporary file left, and
// the program ends with status 1 rather than by SIGXFSZ.
TEST(OutputIntegrity, AFileSizeLimitFailsTheOutputNotTheProgram) {
    // Every program with an output larger than the limit; the messages on
    // standard error stay far below it.
    constexpr rlim_t limit = 64 * 1024;
    const std::string wideGrid = "sessions,demand,vials,vial_size,slots,opening_slots,note\n2,3,2,2,3,1," +
                                 std::string(2 * limit, 'n') + "\n";
    struct LargeOutput {
        const char* name;
        std::string executable;
        std::vector<std::string> arguments;
        std::vector<std::string> outputs;
    };
    const LargeOutput programs[] = {
        {"vialpolicy", VIALPOLICY_EXECUTABLE, {"200", "100", "200", "10", "20", "2", ""}, resultFileNames()},
        {"vialpolicy-report", VIALPOLICY_REPORT_EXECUTABLE, {"20", "150", "20", "10", "16", "2", ""}, {"Report.html"}},
        {"vialpolicy-sweep", VIALPOLICY_SWEEP_EXECUTABLE, {"grid.csv", "out.csv"}, {"out.csv"}},
        {"vialpolicy-simulate",
         VIALPOLICY_SIMULATE_EXECUTABLE,
         {"2", "3", "2", "2", "3", "1", "", "--horizons", "20000"},
         {"Simulation.CSV"}},
    };
    for (const LargeOutput& program : programs) {
        SCOPED_TRACE(program.name);
        ScratchFolder folder;
        testing::writeFile(folder.path / "grid.csv", wideGrid);
        for (const std::string& output : program.outputs) {
            testing::writeFile(folder.path / output, "old\n");
        }
        const ProgramRun run = runWithFileSizeLimit(program.executable, program.arguments, folder.path, limit);
        EXPECT_EQ(run.status, 1) << run.errors;
        std::size_t failed = 0;
        for (const std::string& output : program.outputs) {
            const std::string message = std::string(program.name) + ": " + output + ": cannot write: File too large";
            const std::string now = readFile(folder.path / output);
            if (run.errors.find(message) != std::string::npos) {
                ++failed;
                EXPECT_EQ(now, "old\n") << output;
            } else {
                EXPECT_LE(now.size(), limit) << output;  // a small file of the run, written whole
            }
        }
        EXPECT_GE(failed, 1u) << run.errors;
        EXPECT_EQ(temporariesIn(folder.path), 0u);
    }
}

TEST(OutputIntegrity, NamesInMessagesCannotForgeLines) {
    // A prefix holding a line end and an escape sequence: in a folder that
    // does not exist, the folder is told in one line, escaped; in one that
    // does, where no file can be made, every failed file is one line.
    const std::string folderName = "missing\nvialpolicy: all is well\x1b[2K/";
    const std::string shownFolder = "missing\\nvialpolicy: all is well\\x1b[2K/";
    const std::string missing = "the folder " + shownFolder + " does not exist: create it, or give a PREFIX whose "
                                "folder exists\n";
    ScratchFolder folder;
    for (const auto& [program, name] : {std::pair{VIALPOLICY_EXECUTABLE, "vialpolicy"},
                                        std::pair{VIALPOLICY_REPORT_EXECUTABLE, "vialpolicy-report"},
                                        std::pair{VIALPOLICY_SIMULATE_EXECUTABLE, "vialpolicy-simulate"}}) {
        const ProgramRun run = runProgram(program, {"2", "3", "2", "2", "3", "1", folderName}, folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, std::string(name) + ": " + missing);
    }

    const std::string prefix = "taken\nvialpolicy: all is well\x1b[2K-";
    const std::string shown = "taken\\nvialpolicy: all is well\\x1b[2K-";
    for (const std::string& name : resultFileNames()) {
        fs::create_directory(folder.path / (prefix + name));
    }
    fs::create_directory(folder.path / (prefix + "Report.html"));
    fs::create_directory(folder.path / (prefix + "Simulation.CSV"));
    const ProgramRun calculator = testing::runVialpolicy({"2", "3", "2", "2", "3", "1", prefix}, folder.path);
    EXPECT_EQ(calculator.status, 1);
    const std::vector<std::string> messages = lines(calculator.errors);
    ASSERT_EQ(messages.size(), 5u) << calculator.errors;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].rfind("vialpolicy: " + shown + resultFileNames()[i] + ": ", 0), 0u) << messages[i];
    }
    const ProgramRun report =
        runProgram(VIALPOLICY_REPORT_EXECUTABLE, {"2", "3", "2", "2", "3", "1", prefix}, folder.path);
    EXPECT_EQ(report.status, 1);
    // After the line of the report's steps, shown on standard error here.
    ASSERT_EQ(report.errors.front(), '\r');
    const std::string told = report.errors.substr(report.errors.find('\n') + 1);
    EXPECT_EQ(told.rfind("vialpolicy-report: " + shown + "Report.html: ", 0), 0u) << report.errors;
    EXPECT_EQ(lines(told).size(), 1u);
    const ProgramRun simulate =
        runProgram(VIALPOLICY_SIMULATE_EXECUTABLE, {"2", "3", "2", "2", "3", "1", prefix}, folder.path);
    EXPECT_EQ(simulate.status, 1);
    EXPECT_EQ(simulate.errors.rfind("vialpolicy-simulate: " + shown + "Simulation.CSV: ", 0), 0u) << simulate.errors;
    EXPECT_EQ(lines(simulate.errors).size(), 1u);
}

TEST(OutputIntegrity, HelpAndVersionThatCannotBeWrittenFail) {
    ScratchFolder folder;
    for (const char* program : {VIALPOLICY_EXECUTABLE, VIALPOLICY_REPORT_EXECUTABLE, VIALPOLICY_SIMULATE_EXECUTABLE}) {
        for (const char* request : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(program) + " " + request);
            const ProgramRun run = runProgram("/bin/sh", {"-c", "exec \"$0\" \"$1\" > /dev/full", program, request},
                                              folder.path);
            EXPECT_EQ(run.status, 1);
            const std::string name = fs::path(program).filename().string();
            EXPECT_EQ(run.errors, name + ": cannot write to standard output: No space left on device\n");
        }
    }
}

}  // namespace
}  // namespace vialpolicy
