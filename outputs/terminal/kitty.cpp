#include "outputs/terminal/kitty.hpp"

#include <vector>

#include "outputs/fit.hpp"
#include "outputs/png/png.hpp"

namespace outputs {
namespace {

// By hand: a few lines, and no library of this program's set has it.
std::string base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t a = static_cast<unsigned char>(bytes[i]);
        const std::uint32_t b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const std::uint32_t c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const std::uint32_t v = (a << 16) | (b << 8) | c;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

}  // namespace

std::string kitty_image(const display::Picture& frame, int width, int height) {
    // Only the colours the frame uses: the PNG's palette is then a tenth of its 256 entries.
    const UsedColours used = used_colours(frame);
    // At the size it is shown, enlarged as every picture is: placed with no cells named, the
    // terminal shows it at its own pixel size, 4:3 whatever the shape of its cells (named cells
    // would stretch it to fill them).
    const PixelMap map(width, height);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const display::Picture shown = used.picture.view();
    map.enlarge(
        {0, 0, display::screen_width, display::screen_height}, [&](int row) { return shown.row(row); },
        [&](int y) { return pixels.data() + static_cast<std::ptrdiff_t>(y) * width; }, [](std::uint8_t i) { return i; });
    const std::string data = base64(indexed_png_bytes(pixels.data(), width, height, used.picture.palette, used.count));
    // Image 1, placement 1: sending it again replaces it in place. q=2: no replies, C=1: the
    // cursor stays where it is. The data goes in chunks of at most 4096 bytes.
    std::string out;
    constexpr std::size_t chunk = 4096;
    for (std::size_t at = 0; at < data.size() || at == 0; at += chunk) {
        const bool more = at + chunk < data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=100,i=1,p=1,q=2,C=1,";
        }
        out += more ? "m=1;" : "m=0;";
        out += data.substr(at, chunk);
        out += "\x1b\\";
        if (data.empty()) break;
    }
    return out;
}

std::string Kitty::image(const display::Picture& picture, const ImagePlace& place, const display::StillPicture*) const {
    return kitty_image(picture, place.width, place.height);
}

std::string Kitty::removal() const { return "\x1b_Ga=d,d=I,i=1,q=2\x1b\\"; }

}  // namespace outputs
