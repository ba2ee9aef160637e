#include "run/MessageText.h"

#include <gtest/gtest.h>

#include <string>

namespace vialpolicy {
namespace {

// A name shown in a message stays on its one line and stands for one text.
TEST(MessageText, ControlCharactersAreShownAsEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"grid.csv", "grid.csv"},
        {"out\nvialpolicy-sweep: all fine", "out\\nvialpolicy-sweep: all fine"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"bell\a\x1b[31mred\x7f", "bell\\x07\\x1b[31mred\\x7f"},
        {"back\\slash", "back\\\\slash"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(printable(text), shown);
    }
}

}  // namespace
}  // namespace vialpolicy
