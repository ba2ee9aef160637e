/*
 * Finds or makes a locale and keeps the process-wide settings it touches reversible. The
 * CommaLocale constructor tries installed names first and compiles one only when all fail; it ends
 * with either name_ or problem_ filled. LOCPATH changes only on the compiling path, and
 * locpathChanged_ tells the destructor whether to undo that. ScopedCLocale works on its own,
 * saving and restoring every locale category.
 */
#include "support/CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vialpolicy::testing {

namespace {

// Tried through setlocale rather than newlocale, whose search of LOCPATH
// keeps a small allocation that the leak checker reports.
bool hasCommaDecimalPoint(const std::string& name) {
    // The string setlocale returns may be overwritten by the next call, so it is copied before the
    // candidate is tried.
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    if (std::setlocale(LC_NUMERIC, name.c_str()) == nullptr) {
        // A failed setlocale leaves the locale as it was, so there is nothing to restore here.
        return false;
    }
    const bool comma = std::string_view(std::localeconv()->decimal_point) == ",";
    std::setlocale(LC_NUMERIC, saved.c_str());
    return comma;
}

std::string findLocaledef() {
    for (const char* candidate : {"/usr/bin/localedef", "/usr/sbin/localedef", "/bin/localedef"}) {
        if (std::filesystem::exists(candidate)) {
            return candidate;
        }
    }
    return {};
}

}  // namespace

CommaLocale::CommaLocale() {
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"}) {
        if (hasCommaDecimalPoint(candidate)) {
            name_ = candidate;
            return;
        }
    }

    // None installed: compile German with a one-byte character set, which
    // takes a fraction of a second, from the locale sources of the system.
    const std::string localedef = findLocaledef();
    if (localedef.empty()) {
        problem_ = "no locale with a comma decimal point is installed and localedef is missing";
        return;
    }
    const std::string made = "de_DE.ISO-8859-1";
    const ProgramRun run = runProgram(
        localedef, {"--no-archive", "-i", "de_DE", "-f", "ISO-8859-1", (folder_.path / made).string()}, folder_.path);
    if (run.status != 0 || !std::filesystem::exists(folder_.path / made / "LC_NUMERIC")) {
        problem_ = "localedef could not make de_DE (are the locale sources of the 'locales' package installed?): " +
                   run.errors;
        return;
    }
    if (const char* locpath = std::getenv("LOCPATH")) {
        savedLocpath_ = locpath;
    }
    // Must come before the check below, which finds the new locale only through this variable. The
    // flag is set even if loading then fails, so the destructor still restores it.
    setenv("LOCPATH", folder_.path.c_str(), 1);
    locpathChanged_ = true;
    if (hasCommaDecimalPoint(made)) {
        name_ = made;
    } else {
        problem_ = "the locale made by localedef could not be loaded";
    }
}

CommaLocale::~CommaLocale() {
    if (!locpathChanged_) {
        return;
    }
    // An absent value means LOCPATH was unset, which differs from set but empty. This body runs
    // before folder_ is destroyed, so LOCPATH stops naming the folder before it is removed.
    if (savedLocpath_) {
        setenv("LOCPATH", savedLocpath_->c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
}

ScopedCLocale::ScopedCLocale(const std::string& name) {
    const char* current = std::setlocale(LC_ALL, nullptr);
    saved_ = current != nullptr ? current : "C";
    // When the name is unknown the locale stays unchanged and active_ is false; the destructor's
    // restore then changes nothing.
    active_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

ScopedCLocale::~ScopedCLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

}  // namespace vialpolicy::testing
