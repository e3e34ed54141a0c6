#pragma once
// Code page 437, the PC character set, and Unicode.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace display {

// The Unicode character the PC showed for a byte (0 to 31 and 127 as their glyphs: 1 is a
// smiling face, 127 a house).
char32_t cp437_to_unicode(std::uint8_t byte);

// The byte of a Unicode character in code page 437, if it has one (ASCII maps to itself, control
// characters included).
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

// Decodes one UTF-8 character that begins with the byte `lead`, taking its continuation bytes
// from `next` (which gives -1 when no byte comes). Nothing for an ill-formed character: a stray
// continuation byte, an impossible lead byte, or a sequence cut short (the byte that broke it
// is taken with it).
std::optional<char32_t> decode_utf8(int lead, const std::function<int()>& next);

// Appends a code point as UTF-8.
void append_utf8(std::string& out, char32_t code_point);

// How printable shows a backslash: escaped (\\), so that every escape reads one way, or as it is,
// for a file's name on a system where the backslash separates its parts and so stands in no part.
enum class Backslash { Escaped, AsIs };

// `text` as a message may show it on a terminal: control characters (C0, DEL and the C1 controls
// U+0080 to U+009F), bytes that are no well-formed UTF-8 (overlong forms and surrogates too) and
// the backslash written as escapes (\n, \t, \\, \xNN), so that no name or value can drive the
// terminal. Cut at a character's end once it shows `longest` bytes (an escape may end 3 bytes
// past that), with "..." after it.
std::string printable(std::string_view text, std::size_t longest = std::string_view::npos,
                      Backslash backslash = Backslash::Escaped);

// A file's name as a message shows it: printable, but where this system's own separator of a
// name's parts is the backslash (std::filesystem's preferred separator: on Windows), it is shown
// as it is, so that the user sees the name as typed (C:\Users\...). Elsewhere the same as printable.
std::string printable_name(std::string_view name, std::size_t longest = std::string_view::npos);

// Whether `a` and `b` are the same but for the case of ASCII letters: how the names a user types
// (an option's value, a file's extension) are matched.
bool same_ignoring_case(std::string_view a, std::string_view b);

}  // namespace display
