/*
 * Turns the screensaver's arguments into one run, or into a refusal that carries its reason. The
 * first argument is split into a letter and a value, which may come from the second; leftovers are
 * refused before the letter is judged, and handles are then parsed strictly.
 */
#include "outputs/gdi_window/saver_arguments.hpp"

#include <charconv>

namespace outputs::gdi {
namespace {

// A window handle as Windows writes it on the command line: a decimal number (the dialogs'), or
// 0x and hexadecimal digits; nothing else.
bool read_window(const std::string& text, std::uintptr_t& window) {
    const char* first = text.data();
    const char* last = first + text.size();
    int base = 10;
    // from_chars takes no 0x itself, so it is skipped here. A bare "0x" stays decimal and fails at
    // the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) first += 2, base = 16;
    if (first == last) return false;
    const auto [end, error] = std::from_chars(first, last, window, base);
    // Refuses overflow as well as trailing characters: "12ab" stops at the a, short of last.
    return error == std::errc{} && end == last;
}

SaverRun refused(std::string why) { return {SaverRun::Mode::Refused, 0, std::move(why)}; }

}  // namespace

SaverRun read_saver_arguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return {};
    const std::string& first = arguments[0];
    if (first.size() < 2 || (first[0] != '/' && first[0] != '-')) {
        return refused("'" + first + "' is no screensaver's argument: /s, /p HWND or /c");
    }
    // Setting bit 0x20 turns 'S' (0x53) into 's' (0x73).
    const char letter = static_cast<char>(first[1] | 0x20);  // either case
    std::string value;
    std::size_t used = 1;
    if (first.size() > 2) {
        if (first[2] != ':') return refused("'" + first + "' is no screensaver's argument: /s, /p HWND or /c");
        value = first.substr(3);
    } else if (arguments.size() > 1 && (letter == 'p' || letter == 'c')) {
        value = arguments[1];
        used = 2;
    }
    // /s never takes a second argument as its value, so "/s 5" ends here, as does "/p:5 6".
    if (arguments.size() > used) return refused("'" + arguments[used] + "' after '" + first + "' is one argument too many");
    SaverRun run;
    switch (letter) {
    case 's':
        if (first.size() > 2) return refused("/s takes no value");
        run.mode = SaverRun::Mode::FullScreen;
        return run;
    case 'p':
        run.mode = SaverRun::Mode::Preview;
        if (value.empty()) return refused("/p needs the preview's window: /p HWND");
        // Zero parses but is refused, as a preview must have a parent; /c accepts it as no owner.
        if (!read_window(value, run.window) || run.window == 0) return refused("/p: '" + value + "' is no window handle");
        return run;
    case 'c':
        run.mode = SaverRun::Mode::Settings;
        if (!value.empty() && !read_window(value, run.window)) return refused("/c: '" + value + "' is no window handle");
        return run;
    default:
        return refused("'" + first + "' is no screensaver's argument: /s, /p HWND or /c");
    }
}

}  // namespace outputs::gdi
