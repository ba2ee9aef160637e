// A locale whose decimal point is a comma, for checking that numbers are read
// and written with "." whatever the user's language settings. When the
// system has none installed, one is compiled with localedef into a scratch
// folder and found through LOCPATH, which the C library reads at every
// setlocale and which child processes inherit.
#pragma once

#include <optional>
#include <string>

#include "support/RunProgram.h"

namespace vialpolicy::testing {

class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Empty when no such locale is installed and none could be made.
    const std::string& name() const { return name_; }
    // Why name() is empty, for the message of a skipped test.
    const std::string& problem() const { return problem_; }

private:
    ScratchFolder folder_;
    std::string name_;
    std::string problem_;
    std::optional<std::string> savedLocpath_;
    bool locpathChanged_ = false;
};

// Sets the C library's locale for the lifetime of the object, then restores it.
class ScopedCLocale {
public:
    explicit ScopedCLocale(const std::string& name);
    ~ScopedCLocale();
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;
    bool active() const { return active_; }

private:
    std::string saved_;
    bool active_ = false;
};

}  // namespace vialpolicy::testing
