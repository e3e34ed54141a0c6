#pragma once
// The drop file a board hands a door: DOOR32.SYS or DOOR.SYS, read as what it is, outside input.
// At most `longest_drop_file` bytes are read; every number is checked against its range.
//
// DOOR32.SYS, eleven lines: 1 the connection (0 local, 1 serial, 2 telnet), 2 its handle (for
// telnet the caller's socket descriptor), ... 10 the emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP,
// 4 the most: all but ASCII are shown ANSI). A local or serial connection is standard input and
// output, as Linux boards run their "stdio doors"; a telnet one the socket named, which must be
// open and a socket.
// DOOR.SYS, the older one, 52 lines in its common layout: line 1 the port ("COM0:" local), ...
// 19 the minutes left, 20 the graphics ("GR" ANSI, "NG" or "7E" none), 21 the screen's length in
// lines ("page length"), 22 the expert mode, ...; only lines 1, 20 and 21 are read.
#include <optional>
#include <string>
#include <variant>

#include "outputs/terminal/caller.hpp"

namespace outputs {

inline constexpr std::size_t longest_drop_file = 4096;

// The caller a drop file's text describes, or why it does not (one line for the user). The
// descriptor's checks are made by `check_socket` (given the handle): the empty text, or why not.
std::variant<Caller, std::string> read_drop_file(const std::string& text, bool door32,
                                                 const std::function<std::string(int)>& check_socket);

// The same for the file at `path` (DOOR32.SYS by its name in any case, else DOOR.SYS), with the
// handle checked on this process's descriptors.
std::variant<Caller, std::string> read_drop_file(const std::string& path);

}  // namespace outputs
