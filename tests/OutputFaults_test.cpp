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
        {"folder that does not exist", "missing/", {0, 1, 2, 3, 4}, [](const fs::path&, FullDiskLinks&) {}},
        {"folder part is a regular file", "plain/", {0, 1, 2, 3, 4},
         [](const fs::path& folder, FullDiskLinks&) { testing::writeFile(folder / "plain", "not a folder\n"); }},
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
