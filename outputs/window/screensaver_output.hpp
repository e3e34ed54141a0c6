#pragma once
// The screensaver output: the advert drawn into an X window it is given, as X screensavers run
// their hacks (the root window, or the window named by -window-id or XSCREENSAVER_WINDOW). The
// saver owns the window and its keyboard: this output only draws, 4:3 and letterboxed at the
// window's size, following its resizes; it reads no key and grabs nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outputs/output.hpp"

namespace outputs {

// The window to draw into: an X window id, or the root window of the display's default screen.
struct SaverWindow {
    bool root = false;
    unsigned long id = 0;
};

// The screensaver's drawing into `window`: no keys, nothing printed, letterboxed 4:3 at the
// window's size; nullptr when there is no memory for it.
Output* new_screensaver_output(SaverWindow window) noexcept;

// The picture at `width` by `height` pixels as the screensaver draws it (palette indices, row by
// row): 4:3 and centred, black around it; enlarged by nearest neighbour and, where smaller than
// the screen, each pixel the brightest screen pixel it covers, so that every star and every stroke
// of the logo stays in a 200x150 preview.
std::vector<std::uint8_t> saver_picture(const Picture& picture, int width, int height);

}  // namespace outputs
