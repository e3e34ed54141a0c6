#pragma once
// Screenshots: a frame as an 8-bit indexed PNG that carries the whole 256-entry palette, so that
// both the palette indices and the colours can be read back.
#include <string>

#include "screen/display.hpp"
#include "screen/presenter.hpp"

namespace screen {

// Writes `frame` to `path`, atomically: to a temporary file beside it that is renamed into place
// only when complete. Returns the empty string, or what went wrong.
std::string write_indexed_png(const std::string& path, const Frame& frame);

// The same PNG in memory (for terminals that take PNG images).
std::string indexed_png_bytes(const Frame& frame);

// Reads back an indexed PNG written by write_indexed_png (for tests and tools). Returns false if
// the file is not an indexed 320x200 PNG.
bool read_indexed_png(const std::string& path, Frame& frame);

// A watcher that keeps the last frame shown before the display left the graphics mode.
class LastFrameKeeper final : public Presenter {
public:
    std::string open(const Display&) override { return {}; }
    void present(const Display&, KeyBuffer&) override { shown_ = true; }
    void close(const Display& display) override { last_ = display.frame; }
    bool has_frame() const { return shown_; }
    const Frame& last_frame() const { return last_; }

private:
    Frame last_;
    bool shown_ = false;
};

}  // namespace screen
