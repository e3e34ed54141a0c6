/*
 * Places an image in the terminal and decides when a new one has to be sent. place() or
 * limit_size() settles the position and size, and picture() compares each frame with the last one
 * kept, calling the derived class's image() only when pixels or palette differ. Dropping the kept
 * frame is what makes the next picture be drawn whole.
 */
#include "outputs/terminal/image_drawing.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "outputs/fit.hpp"

namespace outputs {

ImagePlace place_image(const TerminalSize& told_size, int most_times) {
    const TerminalSize size = bounded(told_size);
    const bool told = size.cell_width > 0;
    const int cell_w = told ? size.cell_width : 8, cell_h = told ? size.cell_height : 16;
    const int columns = size.columns, rows = size.rows - 1;
    // The room in pixels, up to the largest image's: a larger room has the same image, centred.
    most_times = std::clamp(most_times, 1, 3);
    const long long whole_w = static_cast<long long>(columns) * cell_w, whole_h = static_cast<long long>(rows) * cell_h;
    const int room_w = static_cast<int>(std::min<long long>(whole_w, 320 * most_times));
    const int room_h = static_cast<int>(std::min<long long>(whole_h, 240 * most_times));
    ImagePlace p;
    p.cell_height = told ? cell_h : 0;
    if (room_h < 6) return p;
    // For 80 by 24 cells of unknown size the room is 640 by 368 pixels, so times is min(3, 2, 1) =
    // 1. The 320 by 240 image then covers 40 by 15 cells, starting at column 21, row 5.
    const int times = std::min({most_times, room_w / 320, room_h / 240});
    if (times >= 1) {
        p.width = 320 * times;
        p.height = 240 * times;
    } else {
        const Area fit = fit_4_3(room_w, room_h);
        // A fitted height of 100 becomes 96, and the width follows it, at most 128.
        p.height = std::max(6, fit.height - fit.height % 6);  // whole sixel bands: none past the area
        p.width = std::min(fit.width, std::max(1, p.height * 4 / 3));
    }
    p.columns = (p.width + cell_w - 1) / cell_w;
    p.rows = (p.height + cell_h - 1) / cell_h;
    p.left = static_cast<int>((whole_w - p.width) / 2 / cell_w) + 1;
    p.top = static_cast<int>((whole_h - p.height) / 2 / cell_h) + 1;
    return p;
}

UsedColours used_colours(const display::Picture& picture) {
    UsedColours u;
    std::array<int, 256> slot;
    slot.fill(-1);
    const auto& in = picture.pixels();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::uint8_t index = in[i];
        // A colour gets the next free number when its first pixel is met; -1 marks one not seen
        // yet.
        if (slot[index] < 0) u.picture.palette[static_cast<std::size_t>(u.count)] = picture.palette()[index], slot[index] = u.count++;
        u.picture.pixels[i] = static_cast<std::uint8_t>(slot[index]);
    }
    return u;
}

void ImageDrawing::place(const TerminalSize& size) {
    size_ = size;
    place_ = place_image(size, most_times_);
    sent_.reset();
    clear_ = false;
}

void ImageDrawing::limit_size(int most_times) {
    if (most_times == most_times_) return;
    most_times_ = most_times;
    const ImagePlace place = place_image(size_, most_times_);
    // A new limit may leave the image as it was, as in a small terminal; then nothing is cleared
    // or sent again.
    if (place == place_) return;
    place_ = place;
    sent_.reset();
    clear_ = true;
}

std::string ImageDrawing::picture(const display::Picture& picture) {
    if (place_.width == 0) return {};
    if (sent_ && sent_->pixels == picture.pixels() && sent_->palette == picture.palette()) return {};
    std::string bytes = image(picture, place_, sent_ ? &*sent_ : nullptr);
    sent_.emplace(picture);
    if (bytes.empty()) return {};
    // The clear is used up only when image bytes go out with it, so an empty image leaves it
    // waiting for the next one.
    const bool cleared = std::exchange(clear_, false);
    return (cleared ? clear_bytes_ : "") + "\x1b[" + std::to_string(place_.top) + ";" + std::to_string(place_.left) + "H" + bytes;
}

std::string ImageDrawing::forget() {
    sent_.reset();
    return removal();
}

}  // namespace outputs
