/*
 * Boots a headless machine with the fixed seed as its clock, runs the advert to its end and
 * collects the wanted frames, then turns frames into the hashes and file names that the golden
 * test compares.
 */
#include "golden.hpp"

#include <cstdio>

#include "advert/advert.hpp"
#include "frame_tap.hpp"
#include "headless.hpp"
#include "machine/machine.hpp"

namespace golden {

std::map<long long, display::StillPicture> capture() {
    starlit_test::FrameTap tap({std::begin(frames), std::end(frames)});
    // The key follows the last entry of `frames`, so that entry must stay the largest.
    starlit_test::boot_headless(static_cast<float>(seed), {&tap}, frames[std::size(frames) - 1]);
    advert::main_program();
    // The settings still point at the local `tap`, so they are replaced before it is destroyed.
    machine::boot({});
    return tap.frames();
}

std::uint64_t hash(const display::StillPicture& frame) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](std::uint8_t byte) { h = (h ^ byte) * 0x100000001b3ull; };
    for (auto p : frame.pixels) mix(p);
    for (auto c : frame.palette) mix(display::dac_from_8bit(c.r)), mix(display::dac_from_8bit(c.g)), mix(display::dac_from_8bit(c.b));
    return h;
}

std::string hash_text(std::uint64_t h) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string png_name(long long frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%04lld.png", frame);
    return name;
}

}  // namespace golden
