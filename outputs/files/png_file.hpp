#pragma once
// Screenshots as files: the PNG of outputs/png/, written whole or not at all.
#include <string>

#include "display/picture.hpp"
#include "outputs/png/png.hpp"

namespace outputs {

// Writes `picture` to `path`, atomically: to a temporary file beside it that is renamed into place
// only when complete. Returns the empty string, or what went wrong.
std::string write_indexed_png(const std::string& path, const display::Picture& picture);

}  // namespace outputs
