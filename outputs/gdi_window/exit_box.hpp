#pragma once
// Where the exit screen goes when the program has no console to leave it in. Started from a
// console (cmd, PowerShell, Windows Terminal), or with its output sent to a file or a pipe, the
// program writes it there as on Linux. Started from the Start menu or Explorer, Windows gives a
// console program a console of its own, which would stand empty beside the window and close,
// unread, when the program ends: that one is let go at once, and once the window is closed the
// board's name and number are shown in a message box, as a Windows program says its last word.
#include <windows.h>

#include <string>

#include "outputs/output.hpp"

namespace outputs::gdi {

// Whether `handle` is a console that is this program's alone: made for it, no shell sharing it.
bool console_of_its_own(HANDLE handle);

// Whether the program has no console to leave the exit screen in: standard output is no handle,
// or the console is the program's alone (made for it: no shell shares it), which is then let go.
// Asked once; later calls give the same answer.
bool without_console();

// The text screen as the message box shows it: its lines up to the cursor, without the blanks
// at their ends, nor the empty lines after the last one with text. Empty when it shows nothing.
std::string exit_box_text(const TextScreen& text);

// The message box, titled with the board's name, with `text` (UTF-8).
void show_exit_box(const std::string& text);

}  // namespace outputs::gdi
