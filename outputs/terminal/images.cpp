/*
 * Turns a frame into the escape sequences of two image protocols. For kitty the frame becomes a
 * PNG, then base64 text, then numbered chunks, and the terminal does the scaling. For sixel the
 * pixels are scaled and renumbered here, and libsixel encodes them into a string through a
 * callback. The functions keep no state between calls.
 */
#include "outputs/terminal/images.hpp"

#include <sixel.h>

#include <array>
#include <vector>

#include "outputs/files/png.hpp"

namespace outputs {
namespace {

using display::screen_height;
using display::screen_width;

std::string base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char keeps a byte of 0x80 or more from sign-extending over its
        // neighbours' bits.
        const std::uint32_t a = static_cast<unsigned char>(bytes[i]);
        const std::uint32_t b = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        const std::uint32_t c = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
        const std::uint32_t v = (a << 16) | (b << 8) | c;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        // Missing input bytes count as zero bits and are marked with '=': the single byte "M"
        // gives "TQ==".
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

}  // namespace

std::string kitty_image(const display::Picture& frame, int columns, int rows) {
    const std::string data = base64(indexed_png_bytes(frame));
    // Image 1, placement 1: sending it again replaces it in place. q=2: no replies, C=1: the
    // cursor stays where it is. The data goes in chunks of at most 4096 bytes.
    std::string out;
    constexpr std::size_t chunk = 4096;
    // Only the first chunk carries the image's settings, and m=1 says more follow: 10000
    // characters go as 4096, 4096 and 1808, the last with m=0. As 4096 is a multiple of 4, no
    // base64 group is split.
    for (std::size_t at = 0; at < data.size() || at == 0; at += chunk) {
        const bool more = at + chunk < data.size();
        out += "\x1b_G";
        if (at == 0) {
            out += "a=T,f=100,i=1,p=1,q=2,C=1,c=" + std::to_string(columns) + ",r=" + std::to_string(rows) + ",";
        }
        out += more ? "m=1;" : "m=0;";
        out += data.substr(at, chunk);
        out += "\x1b\\";
        if (data.empty()) break;
    }
    return out;
}

std::string kitty_delete() { return "\x1b_Ga=d,d=I,i=1,q=2\x1b\\"; }

std::string sixel_image(const display::Picture& frame, int width, int height) {
    // Only the colours the frame uses go into the sixel palette, each exactly as the frame has
    // it: a few dozen instead of 256, which the encoder goes through band by band.
    std::array<int, 256> slot;
    slot.fill(-1);
    unsigned char palette[256 * 3];
    int colours = 0;
    std::vector<unsigned char> scaled(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        // Integer division keeps the source row below screen_height: at height 240, row 239 reads
        // screen row 199, and six output rows share five screen rows.
        const int sy = y * screen_height / height;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = frame.index(x * screen_width / width, sy);
            if (slot[index] < 0) {
                const display::Rgb8 c = frame.palette()[index];
                palette[3 * colours] = c.r;
                palette[3 * colours + 1] = c.g;
                palette[3 * colours + 2] = c.b;
                // Numbers are given in order of first appearance, so colours ends as the count of
                // palette entries filled, at most 256.
                slot[index] = colours++;
            }
            scaled[static_cast<std::size_t>(y * width + x)] = static_cast<unsigned char>(slot[index]);
        }
    }
    std::string out;
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    // The lambda captures nothing, so that it converts to the C function pointer libsixel takes;
    // the string reaches it through priv.
    auto write = [](char* data, int size, void* priv) {
        static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
        return size;
    };
    if (SIXEL_FAILED(sixel_output_new(&output, write, &out, nullptr))) return {};
    if (SIXEL_FAILED(sixel_dither_new(&dither, colours, nullptr))) {
        sixel_output_unref(output);
        return {};
    }
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    sixel_dither_set_optimize_palette(dither, 1);  // keep the indices as they are
    // A failed encode may already have written part of the image, so that is dropped and the
    // caller gets an empty string.
    if (SIXEL_FAILED(sixel_encode(scaled.data(), width, height, 8, dither, output))) out.clear();
    sixel_dither_unref(dither);
    sixel_output_unref(output);
    return out;
}

}  // namespace outputs
