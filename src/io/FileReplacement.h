// Writing an output file whole or not at all. A regular file (or a new one)
// is written to a temporary file with a short name in the same folder,
// flushed to the disk and renamed over the target once complete: a reader
// never sees half a file, an interrupted or failed write leaves the old file
// as it was, and two writers of the same path leave the file wholly from one
// of them. A symbolic link stays in place; the name it leads to is the one
// written, in the same way, whether a regular file is there or nothing yet.
// Anything else at the path (a device, a FIFO, or a link to one) is never
// replaced: it is opened and written through, as a plain write would. "-",
// /dev/stdout, /dev/stderr and /dev/fd/N name the descriptors the program
// was given, and are written through them, as the shell opened them.
//
// Any signal that ends the process and can be caught (an interrupt, a
// termination, a hang-up, SIGQUIT, the user signals, the timers...) while a
// temporary file exists removes it before the signal's default action ends
// the process. A file size limit (ulimit -f) makes a write fail with
// "File too large" rather than end the process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vialpolicy {

// One output while it is being written. Failures are recorded as the first
// reason, "cannot create: ...", "cannot write: ...", "cannot close: ..." or
// "cannot replace: ...", with the system's words.
struct OutputFile {
    std::string path;         // the target, as given
    std::string writtenPath;  // the file the contents end up in: the target or the file its link leads to
    std::string temporaryPath;  // the file being written, when it is to be renamed into place
    int descriptor = -1;
    int temporarySlot = -1;   // the temporary file's entry in the interrupt list, or -1 when writing through
    bool keepOwner = false;   // an existing file is replaced: its mode and owner carry over
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    std::string reason;       // empty while all is well

    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // an unfinished output is abandoned: its temporary file removed
};

// Opens the output: a temporary file beside a regular or missing target, the
// target itself otherwise. False (with the reason) when it cannot be; an
// existing regular file that this user may not write is refused.
bool openOutput(OutputFile& file, const std::string& path);

// Appends bytes. False (with the reason) once anything has failed.
bool writeOutput(OutputFile& file, std::string_view bytes);

// Whether the output goes to a temporary file that finishing renames over
// the target (false when it is written through, or could not be opened).
bool replacesTarget(const OutputFile& file);

// Starts sending what was written to the disk, without waiting for it.
// Outputs started before any of them is finished reach the disk together,
// rather than one wait after another.
void startFlush(OutputFile& file);

// Flushes to the disk and closes, without renaming: what is left of
// finishing is then the rename alone. False (with the reason) when a step
// failed; the temporary file stays until the output is finished or
// abandoned.
bool settleOutput(OutputFile& file);

// Flushes and closes, then renames the temporary file into place. False
// (with the reason, the temporary file removed) when any step failed.
// Finishing an output again changes nothing.
bool finishOutput(OutputFile& file);

// Writes the whole of contents at path: true when done; otherwise false, with
// *err the reason (as OutputFile's), and no temporary file is left.
bool replaceFile(const std::string& path, const std::string& contents, std::string* err);

}  // namespace vialpolicy
