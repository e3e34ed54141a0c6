// A typed character's key text: the one rule, and the window, the terminal and the page giving
// the same text for the same character.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keys.hpp"
#include "keyboard/typed.hpp"
#include "outputs/terminal/key_decoder.hpp"
#include "outputs/web/page_keys.hpp"
#include "outputs/window/window_output.hpp"

namespace {

namespace keys = keyboard::keys;

TEST(TypedKeys, CharactersGiveTheirCodePage437ByteOrNoCode) {
    const struct {
        char32_t character;
        bool ctrl;
        std::string text;
    } cases[] = {
        {U'a', false, "a"},
        {U'Z', false, "Z"},
        {U' ', false, " "},
        {U'~', false, "~"},
        {U'\r', false, "\r"},                    // ASCII controls as themselves
        {U'é', false, keys::character(0x82)},
        {U'░', false, keys::character(0xB0)},
        {U'ÿ', false, keys::character(0x98)},
        {U'\u00A0', false, keys::character(0xFF)},  // the no-break space, code page 437's last byte
        // Characters the PC lacks: code 0 and scan code 0, still a key.
        {U'€', false, keys::no_code()},
        {U'ж', false, keys::no_code()},
        {U'中', false, keys::no_code()},
        {U'\U0001F600', false, keys::no_code()},  // 😀
        {U'\u0080', false, keys::no_code()},      // a C1 control
        // Ctrl with a letter: 1 to 26, either case; with any other character, taken with no text.
        {U'a', true, keys::character(1)},
        {U'A', true, keys::character(1)},
        {U'c', true, keys::character(3)},
        {U'z', true, keys::character(26)},
        {U'Z', true, keys::character(26)},
        {U'1', true, keys::none()},
        {U'@', true, keys::none()},
        {U'é', true, keys::none()},
        {U'ж', true, keys::none()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyboard::typed_key(c.character, c.ctrl), c.text)
            << "U+" << std::hex << static_cast<unsigned>(c.character) << (c.ctrl ? " with Ctrl" : "");
    }
}

// The key text each backend gives for what was typed as `utf8`: the window's text input, the
// terminal's bytes, the page's keydown.
std::vector<std::string> window_texts(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8.c_str(), sizeof e.text.text);
    return outputs::key_texts_of(e);
}

std::optional<std::string> terminal_text(const std::string& bytes) {
    std::size_t at = 0;
    auto key = outputs::read_terminal_key([&](int) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1; });
    return at == bytes.size() ? key : std::nullopt;  // exactly the character's bytes read
}

TEST(TypedKeys, TheWindowTheTerminalAndThePageAgree) {
    const struct {
        const char* utf8;
        char32_t character;
    } cases[] = {
        {"a", U'a'}, {"Q", U'Q'}, {"7", U'7'}, {" ", U' '}, {"~", U'~'},
        {"é", U'é'}, {"ü", U'ü'}, {"░", U'░'}, {"£", U'£'}, {"ß", U'ß'}, {"π", U'π'},
        {"€", U'€'}, {"ж", U'ж'}, {"中", U'中'}, {"😀", U'\U0001F600'},
    };
    for (const auto& c : cases) {
        const std::string text = keyboard::typed_key(c.character);
        EXPECT_EQ(window_texts(c.utf8), std::vector<std::string>{text}) << "the window, " << c.utf8;
        EXPECT_EQ(terminal_text(c.utf8), text) << "the terminal, " << c.utf8;
        EXPECT_EQ(outputs::key_text_of({c.utf8}), text) << "the page, " << c.utf8;
    }
}

TEST(TypedKeys, CtrlWithALetterIsTheSameEverywhere) {
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string text = keyboard::typed_key(static_cast<char32_t>(letter), true);
        EXPECT_EQ(text, keys::character(static_cast<std::uint8_t>(letter - 'a' + 1)));
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = letter;  // SDL's key codes for letters are the lower-case letters
        e.key.keysym.mod = KMOD_LCTRL;
        EXPECT_EQ(outputs::key_texts_of(e), std::vector<std::string>{text}) << "the window, Ctrl+" << letter;
        EXPECT_EQ(terminal_text(std::string(1, static_cast<char>(letter - 'a' + 1))), text) << "the terminal, Ctrl+" << letter;
        const std::string upper(1, static_cast<char>(letter - 'a' + 'A'));
        EXPECT_EQ(outputs::key_text_of({std::string(1, letter), false, true}), text) << "the page, Ctrl+" << letter;
        EXPECT_EQ(outputs::key_text_of({upper, true, true}), text) << "the page, Ctrl+Shift+" << letter;
    }
}

}  // namespace
