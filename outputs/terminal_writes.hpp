#pragma once
// Writing to a terminal that may not read: a stalled link or a paused terminal must neither hold up
// the frame loop nor keep the program from ending. The bytes go through a descriptor of their own,
// opened non-blocking on the same terminal, so that the shell's descriptors stay as they are; where
// the terminal cannot be opened again, the shared descriptor itself is made non-blocking for as long
// as the program writes, never left blocking. The writing is the process's one writer
// (process/writer.hpp); these are the terminal's ways of calling it. Everything here but
// open_terminal_of and write_to_terminal_within is safe in a signal handler.
#include <cstddef>

#include "process/writer.hpp"

namespace outputs {

using process::make_non_blocking;
using process::open_terminal_of;
using process::put_back_flags;

// `fd` is always a non-blocking descriptor (above): each write goes at once, with a look for room
// only after one that found none.

// Writes what the terminal takes now; returns how much went.
inline std::size_t write_now(int fd, const char* bytes, std::size_t size) {
    return process::write_bounded(fd, bytes, size, {.within_ms = 0, .non_blocking = true}).bytes;
}

// Writes `size` bytes to `fd`, waiting for the terminal to take them at most `ms` milliseconds in
// all. Returns whether all went.
inline bool write_within(int fd, const char* bytes, std::size_t size, int ms) {
    return process::write_bounded(fd, bytes, size, {.within_ms = ms, .non_blocking = true}).all;
}

// write_within on the terminal behind `fd`, through a descriptor of its own, or `fd` itself made
// non-blocking for the while.
inline bool write_to_terminal_within(int fd, const char* bytes, std::size_t size, int ms) {
    return process::write_to_reader(fd, bytes, size, {.within_ms = ms}).all;
}

}  // namespace outputs
