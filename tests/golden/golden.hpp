#pragma once
// Golden frames: whole frames of a run with a fixed seed, pinned by hashes and kept as PNGs, so
// that no change moves a pixel unnoticed.
#include <cstdint>
#include <map>
#include <string>

#include "display/picture.hpp"

namespace golden {

inline constexpr double seed = 1234.5;
inline constexpr long long frames[] = {1, 14, 15, 200, 201, 399, 400, 3120, 3121, 3600};

// Runs the advert as the program does (no display, unpaced, the clock reading `seed`, a key after
// the last wanted frame) and returns the wanted frames.
std::map<long long, display::StillPicture> capture();

// FNV-1a over the indices and then the palette's 6-bit values as the DAC holds them.
std::uint64_t hash(const display::StillPicture& picture);

std::string hash_text(std::uint64_t hash);
std::string png_name(long long frame);  // "frame-0200.png"
inline constexpr const char* table_name = "frames.txt";

}  // namespace golden
