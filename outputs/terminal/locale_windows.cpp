// On Windows the program sets the console's output code page to UTF-8 itself
// (app/main_windows.cpp), whatever the user's locale: the console takes UTF-8.
#include "outputs/terminal/capabilities.hpp"

namespace outputs {

bool locale_takes_utf8() { return true; }

}  // namespace outputs
