#include <gtest/gtest.h>

#include <filesystem>

#include "results/FileReplacement.h"
#include "support/RunProgram.h"

namespace vialpolicy {
namespace {

using testing::readFile;
using testing::ScratchFolder;

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileReplacement, CreatesOrReplacesWholeAndLeavesNothingElse) {
    ScratchFolder folder;
    const std::string path = (folder.path / "out.csv").string();
    EXPECT_EQ(replaceFile(path, "first\n"), "");
    EXPECT_EQ(readFile(path), "first\n");
    EXPECT_EQ(replaceFile(path, "second, longer\n"), "");
    EXPECT_EQ(readFile(path), "second, longer\n");
    EXPECT_EQ(replaceFile(path, ""), "");
    EXPECT_EQ(readFile(path), "");
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"out.csv"});
}

TEST(FileReplacement, FailureLeavesTheOldFileAndNoPartialOne) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "taken");
    testing::writeFile(folder.path / "taken" / "inside", "kept");
    const std::string reasonMissing = replaceFile((folder.path / "missing" / "out.csv").string(), "x");
    EXPECT_EQ(reasonMissing.rfind("cannot create: ", 0), 0u) << reasonMissing;
    const std::string reasonTaken = replaceFile((folder.path / "taken").string(), "x");
    EXPECT_EQ(reasonTaken, "cannot create: Is a directory");  // a folder is never replaced
    EXPECT_EQ(namesIn(folder.path), std::vector<std::string>{"taken"});
    EXPECT_EQ(readFile(folder.path / "taken" / "inside"), "kept");
}

}  // namespace
}  // namespace vialpolicy
