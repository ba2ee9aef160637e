// The text a string stream was given. A string stream goes bad only when its
// buffer cannot grow, and it says so by no more than its state: the text it
// then holds is cut short and must not be written. The failure is reported
// as the failed allocation it is.
#pragma once

#include <new>
#include <sstream>
#include <string>

namespace vialpolicy {

inline std::string completeText(const std::ostringstream& stream) {
    if (stream.bad()) {
        throw std::bad_alloc();
    }
    return stream.str();
}

}  // namespace vialpolicy
