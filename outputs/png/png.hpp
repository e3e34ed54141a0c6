#pragma once
// PNG through libpng, a small library of its own: the screenshot writes it and the kitty
// terminal drawing sends it, and neither needs the recordings' codecs for it. A picture is an
// 8-bit indexed PNG that carries the whole 256-entry palette, so that both the palette indices
// and the colours can be read back.
#include <cstdio>
#include <string>

#include "display/picture.hpp"

namespace outputs {

// The PNG of `picture` (for screenshots, and for terminals that take PNG images), with the first
// `entries` palette entries only: a picture that uses no other needs no more. Empty on a libpng
// error.
std::string indexed_png_bytes(const display::Picture& picture, int entries = 256);
// The same for indices of any size, `width` by `height` a row after the other (an enlarged picture).
std::string indexed_png_bytes(const std::uint8_t* pixels, int width, int height, const display::Palette8& palette,
                              int entries);

// Reads back an indexed PNG written by indexed_png_bytes (for tests and tools). Returns false if the
// file is not an indexed 320x200 PNG with 256 colours.
bool read_indexed_png(const std::string& path, display::StillPicture& picture);

}  // namespace outputs
