// The keys that give the same text whatever the modifiers: each window system's codes give the
// one list of texts, by the key each code names.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "keyboard/fixed_keys.hpp"

namespace {

using namespace std::string_literals;

// Codes of a made-up window system, none of them in the order of the scan codes, two for Enter.
constexpr keyboard::FixedKeys<int, 2> made_up{
    .enter = {7, 70}, .escape = 3, .backspace = 99,
    .function = {41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52},
    .cursor = {20, 19, 18, 17, 16, 15, 14, 13, 12, 11},
};

TEST(FixedKeys, EachCodeGivesTheTextOfTheKeyItNames) {
    const struct {
        int code;
        std::string text;
    } cases[] = {
        {7, "\r"}, {70, "\r"}, {3, "\x1b"}, {99, "\b"},
        {41, "\0\x3b"s}, {42, "\0\x3c"s}, {43, "\0\x3d"s}, {44, "\0\x3e"s}, {45, "\0\x3f"s},
        {46, "\0\x40"s}, {47, "\0\x41"s}, {48, "\0\x42"s}, {49, "\0\x43"s}, {50, "\0\x44"s},
        {51, "\0\x85"s}, {52, "\0\x86"s},  // F11 and F12 after the jump in the scan codes
        {20, "\0\x47"s}, {19, "\0\x48"s}, {18, "\0\x49"s}, {17, "\0\x4b"s}, {16, "\0\x4d"s},
        {15, "\0\x4f"s}, {14, "\0\x50"s}, {13, "\0\x51"s}, {12, "\0\x52"s}, {11, "\0\x53"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(keyboard::fixed_key_text(made_up, c.code), std::optional<std::string>{c.text});
    }
}

TEST(FixedKeys, OtherCodesAreNoneOfThem) {
    for (int code : {0, 1, 8, 40, 53, 100}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(keyboard::fixed_key_text(made_up, code), std::nullopt);
    }
    // The cursor block alone does not answer for the keys around it.
    EXPECT_EQ(keyboard::cursor_key_text(made_up.cursor, 7), std::nullopt);
    EXPECT_EQ(keyboard::cursor_key_text(made_up.cursor, 11), std::optional<std::string>{"\0\x53"s});
}

}  // namespace
