#pragma once
// The one reader of the values that the command line and the page's address give. Numbers are
// decimal only ("010" is ten; "0x10", "+5", " 5" and "5 " are no number), each within its range
// in the one table below; a value of any bytes (NUL included) is read safely and a longer one than
// any value needs is refused; and where a value is given more than once, the last counts.
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// No number needs more bytes than this; a longer text is no number.
inline constexpr std::size_t longest_number = 64;

// A number an option takes: its name (as the page's address and, after "--", the command line
// name it), whether it is whole, its range, whether 0 is taken too (an unpaced rate), and
// whether a whole number may be written in hexadecimal after 0x (an X window id).
struct NumberRange {
    std::string_view name;
    bool whole;
    double low, high;
    bool zero_too;
    std::string_view expected;  // what it takes, in words
    bool hex_too = false;
};

// The slowest pace is a frame every 31.7 years: its interval, and the schedule's offsets from
// now, stay well within what the monotonic clock can hold (checked in values.cpp).
inline constexpr double slowest_fps = 1e-9;
inline constexpr long long max_frames = 1LL << 40;

// Every number the options take. The seed stands for the time of day, which the advert keeps in
// single precision.
inline constexpr NumberRange fps_range{"fps", false, slowest_fps, 100000.0, true,
                                       "0 (unpaced) or a rate from 1e-9 to 100000 frames a second"};
inline constexpr NumberRange seed_range{"seed", false, -std::numeric_limits<float>::max(),
                                        std::numeric_limits<float>::max(), false,
                                        "a number from -3.4e38 to 3.4e38, such as 1234.5"};
inline constexpr NumberRange frames_range{"frames", true, 1, double(max_frames), false,
                                          "a whole number from 1 to 1099511627776"};
inline constexpr NumberRange scale_range{"scale", true, 1, 16, false, "a whole number from 1 to 16"};
inline constexpr NumberRange record_scale_range{"record-scale", true, 1, 16, false, "a whole number from 1 to 16"};

// An X window id: the protocol's resource ids have 29 bits, so a larger number names no window
// (cut to 32 bits it would name another one).
inline constexpr double largest_window_id = 0x1FFFFFFF;
inline constexpr NumberRange window_id_range{"window-id", true, 1, largest_window_id, false,
                                             "an X window id from 1 to 0x1fffffff, decimal or hexadecimal after 0x",
                                             true};

inline constexpr NumberRange number_ranges[] = {fps_range,   seed_range,        frames_range,
                                                scale_range, record_scale_range, window_id_range};

// The number `text` is, when it is one within `range` (NaN never is).
std::optional<double> read_number(const NumberRange& range, std::string_view text);

// `text` as a message shows it: display::printable's escapes, cut with "..." once it shows
// `longest_shown` bytes (an escape may end 3 bytes past that).
inline constexpr std::size_t longest_shown = 80;
std::string shown(std::string_view text);
// A file's name as a message shows it: the same, with display::printable_name's backslash (as typed,
// where the system separates a name's parts with it).
std::string shown_name(std::string_view name);

// A value given by name: an option on the command line, or a name=value of the page's address.
struct Given {
    std::string name;
    std::string text;
};

// The last value given for `name`, if any.
const Given* last_given(const std::vector<Given>& given, std::string_view name);

}  // namespace app
