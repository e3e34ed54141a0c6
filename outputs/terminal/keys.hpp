#pragma once
// Keys from a terminal: the bytes a terminal sends for a key press, decoded one key at a time to
// the BIOS keyboard's key texts.
#include <functional>
#include <optional>
#include <string>

namespace outputs {

// Reads one byte from the terminal, waiting at most `timeout_ms` (0: only if one is there
// already). Returns the byte, or -1 when none came.
using ReadByte = std::function<int(int timeout_ms)>;

// How long the rest of an escape sequence may take to arrive after its first byte.
inline constexpr int sequence_timeout_ms = 30;

// Reads exactly the bytes of one key and returns its text: one character; code 0 and the scan
// code for function, cursor and editing keys and for Alt with a letter or digit; the empty text
// for a malformed or unknown sequence, which is taken whole. Returns nothing, and reads nothing,
// when no byte waits. Never reads more than one key.
std::optional<std::string> read_terminal_key(const ReadByte& read);

}  // namespace outputs
