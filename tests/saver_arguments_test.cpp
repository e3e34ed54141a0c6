// The Windows screensaver's command line, as Windows and its settings dialog write it.
#include <gtest/gtest.h>

#include "outputs/gdi_window/saver_arguments.hpp"

namespace {

using outputs::gdi::read_saver_arguments;
using Mode = outputs::gdi::SaverRun::Mode;
using Arguments = std::vector<std::string>;

}  // namespace

// The rows vary the letter's case, the slash or dash, and whether a handle follows a colon or
// comes as the next argument; no arguments at all must open the settings, as /c does.
TEST(SaverArguments, EachFormWindowsWrites) {
    const struct {
        Arguments arguments;
        Mode mode;
        // Zero when the arguments carry no handle, as with /s or a bare /c; otherwise the number
        // given, decimal or, after 0x, hexadecimal with digits in either case, so 0x1a2B is 6699.
        std::uintptr_t window;
    } cases[] = {
        {{}, Mode::Settings, 0},
        {{"/s"}, Mode::FullScreen, 0},      {{"/S"}, Mode::FullScreen, 0},     {{"-s"}, Mode::FullScreen, 0},
        {{"-S"}, Mode::FullScreen, 0},
        {{"/p", "1234"}, Mode::Preview, 1234}, {{"/p:1234"}, Mode::Preview, 1234}, {{"/P:1234"}, Mode::Preview, 1234},
        {{"-p", "65608"}, Mode::Preview, 65608}, {{"/p", "0x1a2B"}, Mode::Preview, 0x1a2b},
        {{"/c"}, Mode::Settings, 0},        {{"/C"}, Mode::Settings, 0},       {{"/c:5678"}, Mode::Settings, 5678},
        {{"/c", "5678"}, Mode::Settings, 5678}, {{"-c:5678"}, Mode::Settings, 5678},
    };
    for (const auto& c : cases) {
        const auto run = read_saver_arguments(c.arguments);
        // The empty list is one of the rows, so the first argument is read only after the check.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
        EXPECT_EQ(run.mode, c.mode) << shown << ": " << run.why;
        EXPECT_EQ(run.window, c.window) << shown;
        EXPECT_TRUE(run.why.empty()) << shown;
    }
}

TEST(SaverArguments, WhatWindowsNeverWritesIsRefusedWithItsReason) {
    const struct {
        Arguments arguments;
        // Only a part of the reason, matched by find, so the words around it can change without
        // failing the test.
        const char* says;
    } cases[] = {
        {{"s"}, "no screensaver's argument"},        {{"/"}, "no screensaver's argument"},
        {{"/x"}, "no screensaver's argument"},       {{"/a"}, "no screensaver's argument"},
        {{"/sx"}, "no screensaver's argument"},      {{"/s:1"}, "/s takes no value"},
        {{"/p"}, "/p needs the preview's window"},   {{"/p:"}, "/p needs the preview's window"},
        {{"/p", "window"}, "is no window handle"},   {{"/p:12ab"}, "is no window handle"},
        {{"/p", "0"}, "is no window handle"},        {{"/p", "-5"}, "is no window handle"},
        {{"/p", "99999999999999999999999"}, "is no window handle"},
        {{"/c:x"}, "is no window handle"},           {{"/s", "/p"}, "one argument too many"},
        {{"/p", "12", "13"}, "one argument too many"},
    };
    for (const auto& c : cases) {
        const auto run = read_saver_arguments(c.arguments);
        // Indexing the first argument relies on every row here having one; an empty list belongs
        // in the test above, where it means Settings.
        EXPECT_EQ(run.mode, Mode::Refused) << c.arguments[0];
        EXPECT_NE(run.why.find(c.says), std::string::npos) << c.arguments[0] << ": " << run.why;
    }
}
