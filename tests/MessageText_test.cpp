// Names echoed in messages: control characters cannot break a message into
// forged lines or steer the terminal, and ordinary names read as they are.
#include <gtest/gtest.h>

#include <string>

#include "io/MessageText.h"

namespace vialpolicy {
namespace {

TEST(MessageText, ControlCharactersAreEscapedAndLettersKept) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const Case cases[] = {
        {"out/run1-", "out/run1-"},
        {"", ""},
        {"a b,c;d=\"e\"", "a b,c;d=\"e\""},
        {"x\nvialpolicy: forged", "x\\nvialpolicy: forged"},
        {"tab\there\r", "tab\\there\\r"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x92\x89", "caf\xc3\xa9/\xe6\x97\xa5\xe6\x9c\xac/\xf0\x9f\x92\x89"},
        {"c1 \xc2\x9b" "31m", "c1 \\xc2\\x9b31m"},      // U+009B, the one-byte control sequence introducer
        {"lone \x9b byte", "lone \\x9b byte"},            // not UTF-8 at all
        {"cut \xe6\x97", "cut \\xe6\\x97"},               // a sequence cut short
        {"long form \xc0\xaf", "long form \\xc0\\xaf"},   // an overlong '/'
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printableText(c.name), c.shown);
        EXPECT_EQ(printableText(c.name).find('\n'), std::string::npos);
    }
}

}  // namespace
}  // namespace vialpolicy
