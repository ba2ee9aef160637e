/*
 * Copies a text byte by byte into a form that stays on one line, replacing control characters and
 * doubling backslashes.
 */
#include "run/MessageText.h"

namespace vialpolicy {

std::string printable(std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        // Plain char may be signed, and a UTF-8 byte such as 0xc3 would then be negative and pass
        // for a control character below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            case '\\':
                shown += "\\\\";
                break;
            default:
                if (byte < 0x20 || byte == 0x7f) {
                    shown += "\\x";
                    // High half first: 0x1b gives digits 1 and 11, shown as "\x1b".
                    shown += digits[byte >> 4];
                    shown += digits[byte & 0xf];
                } else {
                    shown += c;
                }
        }
    }
    return shown;
}

}  // namespace vialpolicy
