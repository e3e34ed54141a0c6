/*
 * Keeps an enlarged or reduced copy of the screen in a 32-bit memory bitmap, from which a window
 * is painted. A resize makes the bitmap and the position map; draw then turns a frame's palette
 * indices into colours there and returns the client rectangles it touched, and show copies pixels
 * from the bitmap to the window. The last frame drawn is kept, both to find what changed in the
 * next one and to paint again without a new one. While there is no bitmap, drawing only remembers
 * the frame.
 */
#include "outputs/gdi_window/dib_picture.hpp"

#include <algorithm>

namespace outputs::gdi {
namespace {

using display::screen_height;
using display::screen_width;

// The largest side of a section (an 8K screen's is 7680): a window that another program made
// larger shows nothing until it is resized again, as the memory for it stays bounded.
constexpr int largest_side = 16384;

}  // namespace

DibPicture::~DibPicture() { release(); }

// The old bitmap goes back into the device context first, since GDI does not delete a bitmap that
// is still selected into one. Clearing every handle and size makes a second call harmless.
void DibPicture::release() {
    if (memory_) {
        SelectObject(memory_, old_bitmap_);
        DeleteDC(memory_);
    }
    if (bitmap_) DeleteObject(bitmap_);
    memory_ = nullptr, bitmap_ = nullptr, old_bitmap_ = nullptr, bits_ = nullptr;
    width_ = height_ = 0;
}

bool DibPicture::resize(int width, int height) {
    // The same size keeps the bitmap and its pixels, so the next draw can still paint only
    // changes.
    if (bits_ && width == width_ && height == height_) return true;
    release();
    everything_ = true;
    if (width <= 0 || height <= 0 || width > largest_side || height > largest_side) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    memory_ = bitmap_ ? CreateCompatibleDC(nullptr) : nullptr;
    if (!bitmap_ || !memory_ || !bits) {
        release();
        return false;
    }
    old_bitmap_ = SelectObject(memory_, bitmap_);
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = width, height_ = height;
    // For example, 1920 by 1080 gives a picture of 1440 by 1080 with left = 240, leaving a bar of
    // 240 pixels on each side.
    area_ = fit_4_3(width, height);
    map_ = PixelMap(area_.width, area_.height);
    return true;
}

RECT DibPicture::client_rect(int left, int right, int top, int bottom) const {
    return {area_.left + left, area_.top + top, area_.left + right, area_.top + bottom};
}

// `right` and `bottom` are one past the last screen column and row. The source pointer starts at
// `left` because enlarge() counts columns from there.
void DibPicture::paint_enlarged(const display::Picture& frame, int left, int right, int top, int bottom) {
    const Area screen{left, top, right - left, bottom - top};
    const Area at = map_.enlarged(screen);
    map_.enlarge(
        screen, [&](int row) { return frame.row(row) + left; },
        [&](int y) { return bits_ + static_cast<std::ptrdiff_t>(area_.top + at.top + y) * width_ + area_.left + at.left; },
        [&](std::uint8_t index) { return colours_[index]; });
}

void DibPicture::paint_smaller(const display::Picture& frame) {
    const Brightness bright = brightness_of(frame.palette());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(area_.width));
    for (int y = 0; y < area_.height; ++y) {
        smaller_row(frame, bright, map_, y, row.data());
        std::uint32_t* out = bits_ + static_cast<std::ptrdiff_t>(area_.top + y) * width_ + area_.left;
        for (int x = 0; x < area_.width; ++x) out[x] = colours_[row[static_cast<std::size_t>(x)]];
    }
}

std::vector<RECT> DibPicture::draw(const display::Picture& frame) {
    std::vector<RECT> changed;
    if (!bits_) {
        shown_.emplace(frame);
        return changed;
    }
    const bool recoloured = !shown_ || shown_->palette != frame.palette();
    if (recoloured) {
        for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i] = display::rgb_value(frame.palette()[i]);
    }
    // Width alone decides: an area at least 320 wide is at least 240 high, so every screen column
    // and row has a position of its own. A smaller picture is repainted whole, as one position may
    // merge several screen pixels.
    const bool smaller = area_.width < screen_width;
    if (everything_ || recoloured || smaller) {
        if (everything_) std::fill_n(bits_, static_cast<std::size_t>(width_) * height_, 0u);
        if (smaller) {
            paint_smaller(frame);
        } else {
            paint_enlarged(frame, 0, screen_width, 0, screen_height);
        }
        changed.push_back(everything_ ? RECT{0, 0, width_, height_} : client_rect(0, area_.width, 0, area_.height));
    } else {
        // Runs of changed rows, each painted across the columns that changed in it.
        int run_top = -1, run_left = screen_width, run_right = -1;
        // The extra pass at y = screen_height counts as an unchanged row, which closes a run that
        // reaches the bottom.
        for (int y = 0; y <= screen_height; ++y) {
            const display::RowChange row = y < screen_height ? display::row_change(frame.row(y), shown_->view().row(y))
                                                             : display::RowChange{0, -1};
            if (row.changed()) {
                if (run_top < 0) run_top = y;
                run_left = std::min(run_left, row.left);
                run_right = std::max(run_right, row.right);
            } else if (run_top >= 0) {
                paint_enlarged(frame, run_left, run_right + 1, run_top, y);
                const Area at = map_.enlarged({run_left, run_top, run_right + 1 - run_left, y - run_top});
                changed.push_back(client_rect(at.left, at.left + at.width, at.top, at.top + at.height));
                run_top = -1, run_left = screen_width, run_right = -1;
            }
        }
    }
    // Replaced only now, as the comparison above needs the previous frame.
    shown_.emplace(frame);
    everything_ = false;
    return changed;
}

std::vector<RECT> DibPicture::redraw() {
    if (!shown_) return {};
    // A copy, because draw() replaces shown_ while still reading the frame. With shown_ empty,
    // draw() also works out the colours afresh.
    const display::StillPicture last = *shown_;
    shown_.reset();
    everything_ = true;
    return draw(last.view());
}

void DibPicture::show(HDC window, const RECT& rect) const {
    if (!memory_) return;
    BitBlt(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory_, rect.left, rect.top, SRCCOPY);
}

bool paint_message(HWND window, UINT message, const DibPicture& picture, LRESULT& result) {
    switch (message) {
    case WM_ERASEBKGND:
        result = 1;  // the picture paints every pixel
        return true;
    case WM_PAINT: {
        // BeginPaint and EndPaint run even when there is no bitmap to show: they mark the region
        // as painted, without which Windows would keep sending WM_PAINT.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        picture.show(dc, paint.rcPaint);
        EndPaint(window, &paint);
        result = 0;
        return true;
    }
    default:
        return false;
    }
}

}  // namespace outputs::gdi
