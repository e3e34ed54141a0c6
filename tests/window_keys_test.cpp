// Keys from the desktop window, as the BIOS keyboard buffer would hold them.
#include <SDL.h>
#include <gtest/gtest.h>

#include "outputs/window/window_output.hpp"

namespace {

SDL_Event key_down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text_input(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    return e;
}

std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

using Keys = std::vector<std::string>;

}  // namespace

TEST(WindowKeys, KeyEventsGiveTheBiosKeyTexts) {
    const struct {
        SDL_Keycode sym;
        Uint16 mod;
        Keys expected;
    } cases[] = {
        {SDLK_F1, KMOD_NONE, {ext(59)}},       {SDLK_F10, KMOD_NONE, {ext(68)}},  {SDLK_F11, KMOD_NONE, {ext(133)}},
        {SDLK_F12, KMOD_NONE, {ext(134)}},     {SDLK_HOME, KMOD_NONE, {ext(71)}}, {SDLK_UP, KMOD_NONE, {ext(72)}},
        {SDLK_PAGEUP, KMOD_NONE, {ext(73)}},   {SDLK_LEFT, KMOD_NONE, {ext(75)}}, {SDLK_RIGHT, KMOD_NONE, {ext(77)}},
        {SDLK_END, KMOD_NONE, {ext(79)}},      {SDLK_DOWN, KMOD_NONE, {ext(80)}}, {SDLK_PAGEDOWN, KMOD_NONE, {ext(81)}},
        {SDLK_INSERT, KMOD_NONE, {ext(82)}},   {SDLK_DELETE, KMOD_NONE, {ext(83)}},
        {SDLK_RETURN, KMOD_NONE, {"\r"}},      {SDLK_KP_ENTER, KMOD_NONE, {"\r"}}, {SDLK_ESCAPE, KMOD_NONE, {"\x1b"}},
        {SDLK_BACKSPACE, KMOD_NONE, {"\b"}},   {SDLK_TAB, KMOD_NONE, {"\t"}},
        {SDLK_a, KMOD_LCTRL, {"\x01"}},        {SDLK_c, KMOD_RCTRL, {"\x03"}},    {SDLK_z, KMOD_LCTRL, {"\x1a"}},
        {SDLK_KP_8, KMOD_NONE, {ext(72)}},     {SDLK_KP_8, KMOD_NUM, {}},  // digits come as text with Num Lock
        {SDLK_RETURN2, KMOD_NONE, {"\r"}},     {SDLK_KP_7, KMOD_NONE, {ext(71)}}, {SDLK_KP_9, KMOD_NONE, {ext(73)}},
        {SDLK_KP_4, KMOD_NONE, {ext(75)}},     {SDLK_KP_6, KMOD_NONE, {ext(77)}}, {SDLK_KP_1, KMOD_NONE, {ext(79)}},
        {SDLK_KP_2, KMOD_NONE, {ext(80)}},     {SDLK_KP_3, KMOD_NONE, {ext(81)}}, {SDLK_KP_0, KMOD_NONE, {ext(82)}},
        {SDLK_KP_PERIOD, KMOD_NONE, {ext(83)}}, {SDLK_KP_PERIOD, KMOD_NUM, {}},
        {SDLK_LSHIFT, KMOD_LSHIFT, {}},        {SDLK_RCTRL, KMOD_RCTRL, {}},      {SDLK_LALT, KMOD_LALT, {}},
        {SDLK_CAPSLOCK, KMOD_NONE, {}},
        {SDLK_a, KMOD_NONE, {}},  // comes again as text input
        {SDLK_SPACE, KMOD_NONE, {}},
        {SDLK_PAUSE, KMOD_LCTRL, {""}},  // Ctrl+Break: taken, no text
        // Keys the BIOS had no code for: code 0 and scan code 0, a key all the same.
        {SDLK_PRINTSCREEN, KMOD_NONE, {ext(0)}}, {SDLK_MENU, KMOD_NONE, {ext(0)}},
        {SDLK_AUDIOMUTE, KMOD_NONE, {ext(0)}},
        // A Russian layout's letters: their text follows as text input, but with Ctrl or Alt
        // there may be none, so the key itself is the key.
        {0x0436, KMOD_NONE, {}}, {0x0436, KMOD_LALT, {ext(0)}}, {0x0436, KMOD_LCTRL, {ext(0)}},
        {0x20AC, KMOD_RALT, {ext(0)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outputs::key_texts_of(key_down(c.sym, c.mod)), c.expected) << SDL_GetKeyName(c.sym);
    }
}

TEST(WindowKeys, TextInputGivesCodePage437Characters) {
    EXPECT_EQ(outputs::key_texts_of(text_input("a")), Keys{"a"});
    EXPECT_EQ(outputs::key_texts_of(text_input(" ")), Keys{" "});
    EXPECT_EQ(outputs::key_texts_of(text_input("\xc3\xa9")), Keys{"\x82"});   // é
    EXPECT_EQ(outputs::key_texts_of(text_input("\xe2\x96\x91")), Keys{"\xb0"});  // ░
    // Characters code page 437 lacks are keys all the same: code 0 and scan code 0.
    EXPECT_EQ(outputs::key_texts_of(text_input("\xe2\x82\xac")), Keys{ext(0)});  // €
    EXPECT_EQ(outputs::key_texts_of(text_input("\xd0\xb6")), Keys{ext(0)});      // ж
    EXPECT_EQ(outputs::key_texts_of(text_input("\xe4\xb8\xad")), Keys{ext(0)});  // 中
    EXPECT_EQ(outputs::key_texts_of(text_input("\xf0\x9f\x98\x80")), Keys{ext(0)});  // 😀
    EXPECT_EQ(outputs::key_texts_of(text_input("ab")), (Keys{"a", "b"}));
    EXPECT_EQ(outputs::key_texts_of(text_input("\xd0\xb6\xd1\x8b")), (Keys{ext(0), ext(0)}));  // жы: two keys
    EXPECT_EQ(outputs::key_texts_of(text_input("\xc3")), Keys{ext(0)});  // cut short
}

TEST(WindowKeys, OtherEventsAreNoKeys) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    EXPECT_TRUE(outputs::key_texts_of(e).empty());
    e.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_a;
    EXPECT_TRUE(outputs::key_texts_of(e).empty());
}
