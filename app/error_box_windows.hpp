#pragma once
// What the program says on standard error, when nobody would read it there: started from the
// Start menu or Explorer, Windows gives a console program a console of its own, which closes with
// the program (or is let go once the window shows), taking what was written in it along. In that
// case what goes to standard error still goes to the console, and is kept too; when the program
// ends, anything it said is shown in a message box, as a Windows program reports an error.
namespace app::platform {

// Keeps standard error for the box when the console is the program's alone and standard error
// writes to it; else changes nothing. Called once, before anything is written; the box is shown
// when the program returns from main or calls exit.
void keep_errors_for_a_box();

}  // namespace app::platform
