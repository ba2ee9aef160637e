/*
 * Copies printable ASCII and well-formed UTF-8 through one left-to-right pass and spells the
 * remaining bytes as escapes. echoedValue cuts a long text before escaping it, so its limits count
 * input bytes and the result may be longer. wrappedText stands apart: it escapes nothing and
 * measures its lines in bytes.
 */
#include "io/MessageText.h"

#include <cstddef>
#include <cstdint>

namespace vialpolicy {

namespace {

void appendHex(std::string& out, unsigned char byte) {
    const char* digits = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0f];
}

bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The length of the well-formed UTF-8 sequence that starts at i (shortest
// form, no surrogates, at most U+10FFFF), or 0 when there is none.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    std::size_t length = 0;
    std::uint32_t point = 0;
    // C0 and C1 could only start an overlong form of ASCII, and F5 and above only pass U+10FFFF,
    // so these leads get 0.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        point = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        point = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, so that at() never reads past a text that stops inside a sequence.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!isContinuation(at(i + k))) {
            return 0;
        }
        point = (point << 6) | (at(i + k) & 0x3f);
    }
    // E0 9F BF decodes to 0x7ff, below 0x800, and is refused as overlong. Two-byte forms need no
    // such test, as their lead starts at C2.
    const bool shortest = (length == 3 && point >= 0x800) || (length == 4 && point >= 0x10000) || length == 2;
    const bool surrogate = point >= 0xd800 && point <= 0xdfff;
    return shortest && !surrogate && point <= 0x10ffff ? length : 0;
}

}  // namespace

std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7f) {
            // Doubled, so that a backslash followed by an n in a name differs from an escaped line
            // end.
            if (byte == '\\') {
                out += '\\';
            }
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        switch (byte) {
            case '\n': out += "\\n"; ++i; continue;
            case '\r': out += "\\r"; ++i; continue;
            case '\t': out += "\\t"; ++i; continue;
            default: break;
        }
        const std::size_t length = byte >= 0x80 ? sequenceLength(text, i) : 0;
        // U+0080..U+009F, the C1 controls, are two bytes C2 80..C2 9F.
        const bool c1 = length == 2 && byte == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0;
        if (length == 0 || c1) {
            // Takes one byte only, so what follows a bad lead is judged afresh: C3 41 becomes \xc3
            // and then A.
            appendHex(out, byte);
            ++i;
            if (c1) {
                appendHex(out, static_cast<unsigned char>(text[i]));
                ++i;
            }
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string echoedValue(std::string_view text) {
    constexpr std::size_t longest = 64;
    constexpr std::size_t shown = 48;
    if (text.size() <= longest) {
        return printableText(text);
    }
    // Cut before a UTF-8 continuation byte's letter is split.
    std::size_t cut = shown;
    // text[48] exists, as the text has more than 64 bytes here. A two-byte letter at 47 and 48
    // moves the cut back to 47.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) {
        --cut;
    }
    return printableText(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " characters)";
}

std::string wrappedText(std::string_view text, std::size_t columns, std::size_t indent, std::size_t first) {
    std::string out;
    // At least 1, and compared first because the unsigned subtraction would wrap.
    std::size_t room = columns > first ? columns - first : 1;
    while (text.size() > room) {
        // A space at index room still counts, since it is dropped: with room 5, "hello world"
        // gives the line "hello".
        std::size_t space = text.rfind(' ', room);
        if (space == std::string_view::npos || space == 0) {
            space = text.find(' ');
            if (space == std::string_view::npos) {
                break;
            }
        }
        out.append(text.substr(0, space)).append("\n").append(indent, ' ');
        text.remove_prefix(space + 1);
        room = columns > indent ? columns - indent : 1;
    }
    return out.append(text).append("\n");
}

}  // namespace vialpolicy
