// The web page's rules that need no browser: the key texts of its keydowns and the pacer's sleep
// that gives the browser its turn (its options from the address are in values_test.cpp).
#include <gtest/gtest.h>

#include "machine/pacer.hpp"
#include "outputs/web/page_keys.hpp"
#include "keyboard/keys.hpp"

namespace {

namespace keys = keyboard::keys;
using outputs::PageKey;

struct KeyCase {
    PageKey key;
    std::optional<std::string> text;
};

TEST(PageKeys, GiveTheBiosKeyTexts) {
    const KeyCase cases[] = {
        {{"a"}, "a"},
        {{"A", true}, "A"},
        {{" "}, " "},
        {{"é"}, keys::character(0x82)},           // code page 437's byte
        {{"€"}, keys::none()},                     // not in code page 437: taken, no text
        {{"a", false, true}, keys::character(1)},  // Ctrl+A
        {{"Z", true, true}, keys::character(26)},
        {{"1", false, true}, keys::none()},        // Ctrl with a digit
        {{"@", false, true, true}, "@"},           // AltGr, reported as Ctrl+Alt
        {{"x", false, false, true}, "x"},          // Alt with a letter, as in the window
        {{"Enter"}, keys::character(keys::enter)},
        {{"Escape"}, keys::character(keys::escape)},
        {{"Backspace"}, keys::character(keys::backspace)},
        {{"Tab"}, keys::character(keys::tab)},
        {{"Tab", true}, keys::extended(keys::ShiftTab)},
        {{"F1"}, keys::extended(keys::F1)},
        {{"F10", false, true}, keys::extended(keys::F10)},
        {{"F12"}, keys::extended(keys::F12)},
        {{"ArrowUp"}, keys::extended(keys::Up)},
        {{"PageDown"}, keys::extended(keys::PageDown)},
        {{"Delete"}, keys::extended(keys::Delete)},
        {{"Pause", false, true}, keys::none()},  // Ctrl+Break
        {{"AudioVolumeUp"}, keys::none()},
        {{"Unidentified"}, keys::none()},
        {{""}, keys::none()},
        {{"Shift", true}, std::nullopt},
        {{"Control", false, true}, std::nullopt},
        {{"Alt", false, false, true}, std::nullopt},
        {{"AltGraph"}, std::nullopt},
        {{"CapsLock"}, std::nullopt},
        {{"Dead"}, std::nullopt},
        {{"r", false, false, false, true}, std::nullopt},  // Meta+R: the browser's
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(outputs::key_text_of(c.key), c.text) << "key \"" << c.key.key << "\"";
    }
}

// The page shows frames and takes keys only while the program sleeps: the pacer must call its
// sleep every frame, also when it is not paced and when the frame is late.
int sleeps = 0;
void counting_sleep(machine::Pacer::Clock::time_point until) {
    ++sleeps;
    machine::Pacer::sleep_thread(until);
}

TEST(PageSleep, ThePacerSleepsEveryFrameEvenWhenNothingIsToWaitFor) {
    struct Case {
        const char* name;
        double frames_per_second;
    };
    const Case cases[] = {{"unpaced", 0.0}, {"late every frame", 1e6}, {"on time", 1000.0}};
    for (const Case& c : cases) {
        machine::Pacer pacer(c.frames_per_second, counting_sleep);
        sleeps = 0;
        for (int frame = 1; frame <= 5; ++frame) {
            const int before = sleeps;
            pacer.wait();
            EXPECT_GE(sleeps, before + 1) << c.name << ", frame " << frame;
        }
    }
}

}  // namespace
