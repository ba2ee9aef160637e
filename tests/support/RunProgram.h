// Runs a built program of the project in a folder of its own and collects
// what it printed, its exit status and the files it wrote. Shared by the
// end-to-end tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vialpolicy::testing {

struct ProgramRun {
    int status = -1;     // exit status, or -1 when the program did not exit normally
    std::string out;     // standard output, byte for byte
    std::string errors;  // standard error, byte for byte
};

// A fresh empty folder under the system's temporary folder, removed by the destructor.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::filesystem::path path;
};

// Runs program with the given arguments (argument 0 is added), with workingFolder
// as its current folder and no standard input.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& workingFolder);

// Starts program in the background, its standard output and errors going to
// the given paths; returns its process id, or -1 when it could not start.
pid_t startProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::filesystem::path& workingFolder, const std::string& outPath,
                   const std::string& errPath);

// A thread that reads the file at path (a FIFO, for a writer to fill) to its end.
std::thread readInBackground(const std::filesystem::path& path, std::string& contents);

// The calculator built beside the tests.
ProgramRun runVialpolicy(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& contents);

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

// How many entries a folder holds.
std::size_t entriesIn(const std::filesystem::path& folder);

// The names of a folder's entries, in sorted order.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// The names of the five result files, in the order they are written.
const std::vector<std::string>& resultFileNames();

}  // namespace vialpolicy::testing
