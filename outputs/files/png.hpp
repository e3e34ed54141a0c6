#pragma once
// Screenshots: a picture as an 8-bit indexed PNG that carries the whole 256-entry palette, so
// that both the palette indices and the colours can be read back.
#include <string>

#include "display/picture.hpp"

namespace outputs {

// Writes `picture` to `path`, atomically: to a temporary file beside it that is renamed into place
// only when complete. Returns the empty string, or what went wrong.
std::string write_indexed_png(const std::string& path, const display::Picture& picture);

// The same PNG in memory (for terminals that take PNG images), with the first `entries` palette
// entries only: a picture that uses no other needs no more.
std::string indexed_png_bytes(const display::Picture& picture, int entries = 256);

// Reads back an indexed PNG written by write_indexed_png (for tests and tools). Returns false if
// the file is not an indexed 320x200 PNG with 256 colours.
bool read_indexed_png(const std::string& path, display::StillPicture& picture);

}  // namespace outputs
