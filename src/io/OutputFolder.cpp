/*
 * Splits the folder off a prefix and asks the system about it with stat and then access, turning
 * the first failure into a message. It creates and holds nothing, so creating a file later can
 * still fail.
 */
#include "io/OutputFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/MessageText.h"

namespace vialpolicy {

std::string outputFolderOf(const std::string& prefix) {
    // The slash stays with the folder, so "/run-" gives "/" and not an empty text, which stands
    // for the current folder.
    const std::size_t slash = prefix.rfind('/');
    return slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1);
}

std::optional<std::string> findOutputFolderFault(const std::string& prefix) {
    const std::string folder = outputFolderOf(prefix);
    const std::string checked = folder.empty() ? "." : folder;
    // Only the messages get the escaped name; stat and access take the path as given.
    const std::string named = folder.empty() ? std::string("the current folder") : "the folder " + printableText(folder);
    struct stat status {};
    // stat follows symbolic links, so a link to a folder passes as a folder.
    if (stat(checked.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return named + " does not exist: create it, or give a PREFIX whose folder exists";
        }
        if (errno == ENOTDIR) {
            return printableText(folder) + " is not a folder: a part of it is a file";
        }
        return "cannot reach " + named + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return printableText(folder) + " is not a folder";
    }
    // Creating a file in a folder takes writing and searching it; a read-only
    // file system refuses writing whoever asks.
    if (access(checked.c_str(), W_OK | X_OK) != 0) {
        return "cannot create files in " + named + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace vialpolicy
