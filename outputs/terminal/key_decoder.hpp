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

// How long the next byte of an escape sequence (a key's or an answer's) may take to arrive: longer
// than the gaps a slow link or a multiplexer puts into one (50 ms), short enough for the Esc key
// by itself to end the advert within 100 ms.
inline constexpr int sequence_timeout_ms = 75;

// Reads exactly the bytes of one key and returns its text: one character; code 0 and the scan
// code for function, cursor and editing keys and for Alt with a letter or digit; code 0 and scan
// code 0 (keyboard::keys::no_code) for every other key, character or sequence, taken whole, so
// that any key ends the advert. Returns nothing, and reads nothing, when no byte waits. Never
// reads more than one key.
std::optional<std::string> read_terminal_key(const ReadByte& read);

}  // namespace outputs
