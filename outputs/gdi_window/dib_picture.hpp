#pragma once
// The picture a window shows, kept in a 32-bit DIB section of the window's client size: the
// 320x200 screen 4:3 in its middle and black around it, enlarged by the one enlargement
// (outputs/fit.hpp's PixelMap) or, in an area narrower than the screen (the screensaver's
// preview), made smaller by the brightest pixel each position covers. Each frame only the
// screen rows that changed are drawn again, and only their rectangles copied to the window.
#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/picture.hpp"
#include "outputs/fit.hpp"

namespace outputs::gdi {

class DibPicture {
public:
    DibPicture() = default;
    DibPicture(const DibPicture&) = delete;
    DibPicture& operator=(const DibPicture&) = delete;
    ~DibPicture();

    // Takes the client area's size: false when no section of that size can be made (the window
    // then shows nothing until its next size). The next draw draws everything, from the frame
    // kept when there is no new one.
    bool resize(int width, int height);

    // Draws `frame` into the section and returns the client rectangles that changed.
    std::vector<RECT> draw(const display::Picture& frame);
    // Draws the last frame again into a section of a new size (a window being resized).
    std::vector<RECT> redraw();

    // Copies the section's rectangle to the window's device context.
    void show(HDC window, const RECT& rect) const;

    int width() const { return width_; }
    int height() const { return height_; }
    bool ready() const { return bits_ != nullptr; }

private:
    void release();
    void paint_enlarged(const display::Picture& frame, int left, int right, int top, int bottom);
    void paint_smaller(const display::Picture& frame);
    RECT client_rect(int left, int right, int top, int bottom) const;

    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;  // top-down rows of width_ pixels, 0x00RRGGBB
    int width_ = 0, height_ = 0;
    Area area_{};
    PixelMap map_{1, 1};
    std::array<std::uint32_t, 256> colours_{};
    std::optional<display::StillPicture> shown_;
    bool everything_ = true;
};

// Answers the messages by which Windows asks a window to paint (WM_ERASEBKGND, WM_PAINT) from its
// picture, with `result` the procedure's answer; false for any other message.
bool paint_message(HWND window, UINT message, const DibPicture& picture, LRESULT& result);

}  // namespace outputs::gdi
