/*
 * Lets go of a console that serves this program alone, and turns the exit screen's text into a
 * message box's text, since such a console can't keep it.
 */
#include "outputs/gdi_window/exit_box.hpp"

#include <windows.h>

#include <sstream>

#include "outputs/gdi_window/window_class.hpp"
#include "outputs/text/console_output.hpp"

namespace outputs::gdi {

bool console_of_its_own(HANDLE handle) {
    DWORD mode = 0, processes[2];
    // A file or pipe fails GetConsoleMode. Room for two ids is enough: a shell sharing the console
    // makes the count 2 or more.
    return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) && GetConsoleProcessList(processes, 2) == 1;
}

bool without_console() {
    static const bool without = [] {
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (!out || out == INVALID_HANDLE_VALUE) return true;
        // Output sent elsewhere (a file, a pipe) is a place the exit screen can go, whoever made
        // the console.
        if (!console_of_its_own(out)) return false;
        FreeConsole();
        return true;
    }();
    return without;
}

std::string exit_box_text(const TextScreen& text) {
    std::istringstream lines(render_text_screen(text, {}));
    std::string out, line, blank_lines;
    while (std::getline(lines, line)) {
        // On a line of blanks only, npos + 1 wraps to 0 and the whole line goes.
        line.erase(line.find_last_not_of(' ') + 1);
        if (line.empty()) {
            // Held back until text follows: "", "A", "", "B", "" gives "A\n\nB".
            if (!out.empty()) blank_lines += "\n";
            continue;
        }
        out += blank_lines + line + "\n";
        blank_lines.clear();
    }
    if (!out.empty()) out.pop_back();
    return out;
}

void show_exit_box(const std::string& text) {
    MessageBoxW(nullptr, wide(text).c_str(), L"The Starlit Cove BBS", MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace outputs::gdi
