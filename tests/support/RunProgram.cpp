/*
 * Runs child programs and handles the files and folders that tests inspect afterwards. runProgram
 * sends the child's output to files in a scratch folder of its own, waits, then reads them back;
 * with files instead of pipes, a child that prints a lot does not block waiting for a reader. The
 * capture folder is separate from the working folder, so captures do not appear among the entries
 * that namesIn and entriesIn report. startProgram alone does not wait, which leaves the caller to
 * reap the process.
 */
#include "support/RunProgram.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Handed to the child, so variables a test sets with setenv, such as LOCPATH, reach it.
extern char** environ;

namespace vialpolicy::testing {

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "vialpolicy-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    path = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Folders a test made read-only must be writable again to be removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
        // The iterator enters a folder only when it advances, after this call has opened that
        // folder to its owner.
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    contents << file.rdbuf();
    return contents.str();
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << contents;
}

pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& workingFolder, const std::string& outPath,
                   const std::string& errPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the order added. The output files are opened before the change of folder,
    // so relative output paths start from the caller's folder, not from workingFolder.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    // words owns the characters argv points to, so it is filled completely before any pointer is
    // taken; growing it later could move them. Program "p" with arguments "a" and "b" gives p, a,
    // b and the closing null.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    // posix_spawn returns an error number instead of setting errno, and child is not meaningful
    // after a failure, hence the explicit -1.
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& workingFolder) {
    ScratchFolder captures;
    const std::string outPath = (captures.path / "stdout").string();
    const std::string errPath = (captures.path / "stderr").string();
    ProgramRun run;
    const pid_t child = startProgram(program, arguments, workingFolder, outPath, errPath);
    // The guard matters because waitpid with -1 would wait for any child of the test process.
    if (child > 0) {
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal has no exit status and is reported as -1, like one that never
        // started.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.out = readFile(outPath);
    run.errors = readFile(errPath);
    return run;
}

std::thread readInBackground(const std::filesystem::path& path, std::string& contents) {
    // The path is copied but contents is captured by reference: the string must outlive the thread
    // and be read only after join.
    return std::thread([path, &contents] { contents = readFile(path); });
}

ProgramRun runVialpolicy(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder) {
    return runProgram(VIALPOLICY_EXECUTABLE, arguments, workingFolder);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // "a\n\nb\n" gives "a", "" and "b": empty lines count, but the final line end adds no extra
    // one. Empty text gives no lines.
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order, so sorting makes the result comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t entriesIn(const std::filesystem::path& folder) {
    std::size_t count = 0;
    // Not recursive: a subfolder counts as one entry, whatever it holds.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
    }
    return count;
}

const std::vector<std::string>& resultFileNames() {
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<std::string> names{"OptimalClose.CSV", "ExpectedVaccinations.CSV",
                                                "GreedyExpectedVaccinations.CSV", "ExpectedOpen.CSV",
                                                "GreedyExpectedOpen.CSV"};
    return names;
}

}  // namespace vialpolicy::testing
