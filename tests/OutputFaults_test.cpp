// What the calculator does when its result files cannot be written: every
// file that fails is named on standard error, one line each, the files that
// could be written are complete, the run itself still completes (its
// progress reaches 100%), and the exit status says that it failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::lines;
using testing::ProgramRun;
using testing::readFile;
using testing::resultFileNames;
using testing::runVialpolicy;
using testing::ScratchFolder;

namespace fs = std::filesystem;

const std::vector<std::string> modelArguments{"10", "100", "20", "10", "20", "2"};

std::vector<std::string> withPrefix(const std::string& prefix) {
    std::vector<std::string> arguments = modelArguments;
    arguments.push_back(prefix);
    return arguments;
}

bool runningAsRoot() { return geteuid() == 0; }

// Links named like result files lead to the full-disk device. They are
// removed before the scratch folder is, so that nothing ever follows them
// there.
struct FullDiskLinks {
    std::vector<fs::path> links;
    ~FullDiskLinks() {
        std::error_code ignored;
        for (const fs::path& link : links) {
            fs::remove(link, ignored);
        }
    }
    void add(const fs::path& link) {
        fs::create_symlink("/dev/full", link);
        links.push_back(link);
    }
};

struct OutputFault {
    const char* name;
    std::string prefix;
    std::vector<std::size_t> failing;  // positions in the order the files are written
    std::function<void(const fs::path& folder, FullDiskLinks& links)> prepare;
};

std::vector<OutputFault> outputFaults() {
    return {
        // A folder that does not exist, or is a file, is refused before the
        // run (OutputFaults.AFolderThatCannotTakeTheFilesIsToldBeforeTheRun).
        // Without write permission no file can be created in the folder. The
        // superuser ignores permissions; for it every name is taken by a
        // folder instead, which no file can replace either.
        {"folder that takes no files", "locked/", {0, 1, 2, 3, 4},
         [](const fs::path& folder, FullDiskLinks&) {
             fs::create_directory(folder / "locked");
             if (runningAsRoot()) {
                 for (const std::string& name : resultFileNames()) {
                     fs::create_directory(folder / "locked" / name);
                 }
             } else {
                 fs::permissions(folder / "locked", fs::perms::owner_read | fs::perms::owner_exec);
             }
         }},
        // Rows end with a flush, so a full disk shows while writing this file.
        {"full disk under a file of rows", "", {1},
         [](const fs::path& folder, FullDiskLinks& links) { links.add(folder / "ExpectedVaccinations.CSV"); }},
        // This file has no line end, so nothing reaches the disk before it is closed.
        {"full disk under the single-row file", "", {2},
         [](const fs::path& folder, FullDiskLinks& links) { links.add(folder / "GreedyExpectedVaccinations.CSV"); }},
        {"full disk under every file", "out-", {0, 1, 2, 3, 4},
         [](const fs::path& folder, FullDiskLinks& links) {
             for (const std::string& name : resultFileNames()) {
                 links.add(folder / ("out-" + name));
             }
         }},
    };
}

bool contains(const std::vector<std::size_t>& positions, std::size_t i) {
    return std::find(positions.begin(), positions.end(), i) != positions.end();
}

// A prefix whose folder does not exist, or is a file, is told in one line
// naming the folder before anything is computed or shown: no progress, no
// file, status 1, in the three programs that write at a prefix.
TEST(OutputFaults, AFolderThatCannotTakeTheFilesIsToldBeforeTheRun) {
    struct Case {
        const char* program;
        const char* name;
        std::string prefix;
        std::string line;  // after the program's name
    };
    const Case cases[] = {
        {VIALPOLICY_EXECUTABLE, "vialpolicy", "missing/",
         "the folder missing/ does not exist: create it, or give a PREFIX whose folder exists"},
        {VIALPOLICY_EXECUTABLE, "vialpolicy", "missing/deeper/run-",
         "the folder missing/deeper/ does not exist: create it, or give a PREFIX whose folder exists"},
        {VIALPOLICY_EXECUTABLE, "vialpolicy", "plain/", "plain/ is not a folder: a part of it is a file"},
        {VIALPOLICY_REPORT_EXECUTABLE, "vialpolicy-report", "missing/",
         "the folder missing/ does not exist: create it, or give a PREFIX whose folder exists"},
        {VIALPOLICY_SIMULATE_EXECUTABLE, "vialpolicy-simulate", "missing/out-",
         "the folder missing/ does not exist: create it, or give a PREFIX whose folder exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.prefix);
        ScratchFolder folder;
        testing::writeFile(folder.path / "plain", "not a folder\n");
        // A horizon long enough that computing it first would show.
        const ProgramRun run = testing::runProgram(c.program, {"365", "20000", "3000", "10", "96", "8", c.prefix},
                                                   folder.path);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.errors, std::string(c.name) + ": " + c.line + "\n");
        EXPECT_EQ(testing::entriesIn(folder.path), 1u);  // the file "plain"
    }
    // The current folder and a folder that exists are fine.
    ScratchFolder folder;
    fs::create_directory(folder.path / "there");
    EXPECT_EQ(runVialpolicy(withPrefix("there/run-"), folder.path).status, 0);
    EXPECT_EQ(runVialpolicy(withPrefix("run-"), folder.path).status, 0);
}

TEST(OutputFaults, FailedFilesAreNamedAndTheRunEndsInFailure) {
    ScratchFolder cleanFolder;
    const ProgramRun clean = runVialpolicy(withPrefix(""), cleanFolder.path);
    ASSERT_EQ(clean.status, 0);
    ASSERT_EQ(clean.errors, "");
    ASSERT_TRUE(clean.out.ends_with("100%")) << clean.out;

    for (const OutputFault& fault : outputFaults()) {
        SCOPED_TRACE(fault.name);
        ScratchFolder folder;
        FullDiskLinks links;
        fault.prepare(folder.path, links);
        const ProgramRun run = runVialpolicy(withPrefix(fault.prefix), folder.path);

        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, clean.out);  // the computation itself completed
        const std::vector<std::string> messages = lines(run.errors);
        ASSERT_EQ(messages.size(), fault.failing.size()) << run.errors;
        for (std::size_t m = 0; m < messages.size(); ++m) {
            const std::string path = fault.prefix + resultFileNames()[fault.failing[m]];
            EXPECT_NE(messages[m].find(path), std::string::npos) << messages[m];
        }
        for (std::size_t i = 0; i < resultFileNames().size(); ++i) {
            if (!contains(fault.failing, i)) {
                const std::string& name = resultFileNames()[i];
                EXPECT_EQ(readFile(folder.path / (fault.prefix + name)), readFile(cleanFolder.path / name)) << name;
            }
        }
    }
}

}  // namespace
}  // namespace vialpolicy
