// The one reader of values, run against both of its users: the command line and the page's
// address take the same numbers and refuse the same texts, the last repeated value counts, and a
// message shows any bytes safely and at a bounded length.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/options.hpp"
#include "app/web_options.hpp"

namespace {

// `text` with every byte but letters, digits and '.' written as %XX, as a browser sends it.
std::string percent_encoded(const std::string& text) {
    std::string out;
    // The bytes are unsigned because std::isalnum is undefined for negative values, and a negative
    // char would print as more than two hex digits.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '.') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminating NUL. A '+' becomes %2B,
            // which matters because a bare '+' in the address is read as a space.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// One text with the number both readers must get from it. The range is held by reference because
// the helpers below recognise an option by the address of its range; a copy would match none of
// them.
struct ValueCase {
    const app::NumberRange& range;
    std::string text;
    std::optional<double> value;  // nothing: refused
};

// One character over the length limit. Its value is 7, which lies within the rate's range, so it
// is the length that gets it refused. It stands before the table because objects in one file are
// initialised in order, and the table copies it.
const std::string too_long = std::string(app::longest_number, '0') + "7";

// Each row goes to the command line, and to the page as well if the page has that option. Frames
// must be written as plain whole numbers, so 2e3 is refused there although exponents are fine for
// rates and seeds. The upper frame limit is 2 to the 40th, which a double holds exactly, so the
// number one above it can be told apart. The explicit length in the case with the NUL keeps that
// byte; as a plain literal it would be the valid text "7".
const ValueCase value_cases[] = {
    {app::fps_range, "70", 70},
    {app::fps_range, "0", 0},  // unpaced
    {app::fps_range, "70.5", 70.5},
    {app::fps_range, "070", 70},  // decimal: a leading 0 is no octal
    {app::fps_range, "1e-9", 1e-9},
    {app::fps_range, "100000", 100000},
    {app::fps_range, "0x46", {}},  // decimal only
    {app::fps_range, "+5", {}},
    {app::fps_range, " 5", {}},
    {app::fps_range, "5 ", {}},
    {app::fps_range, "", {}},
    {app::fps_range, "-1", {}},
    {app::fps_range, "100001", {}},
    {app::fps_range, "1e-12", {}},
    {app::fps_range, "1e-320", {}},  // the interval would overflow the clock
    {app::fps_range, "nan", {}},
    {app::fps_range, "inf", {}},
    {app::fps_range, "-inf", {}},
    {app::fps_range, std::string("7\0", 2), {}},
    {app::fps_range, too_long, {}},
    {app::seed_range, "1234.5", 1234.5},
    {app::seed_range, "-5", -5},
    {app::seed_range, "3.4e38", 3.4e38},
    {app::seed_range, "0x10", {}},
    {app::seed_range, "+5", {}},
    {app::seed_range, "1e39", {}},
    {app::seed_range, "nan", {}},
    {app::seed_range, "", {}},  // not the time of day in disguise
    {app::seed_range, "1x", {}},
    {app::frames_range, "3600", 3600},
    {app::frames_range, "010", 10},
    {app::frames_range, "1099511627776", 1099511627776.0},
    {app::frames_range, "1099511627777", {}},
    {app::frames_range, "99999999999999999999", {}},
    {app::frames_range, "0", {}},
    {app::frames_range, "-1", {}},
    {app::frames_range, "1.5", {}},
    {app::frames_range, "2e3", {}},
    {app::frames_range, "0x10", {}},
    {app::frames_range, "5k", {}},
    {app::scale_range, "16", 16},
    {app::scale_range, "016", 16},
    {app::scale_range, "17", {}},
    {app::scale_range, "2.5", {}},
    {app::record_scale_range, "1", 1},
    {app::record_scale_range, "0", {}},
};

// The value the command line read for the range's option.
std::optional<double> command_line_value(const app::Options& o, const app::NumberRange& range) {
    if (&range == &app::fps_range) return o.fps;
    if (&range == &app::seed_range) return o.seed;
    // Frames and the recording scale may be absent. Such a range falls through to nullopt below,
    // so the comparison fails cleanly instead of reading an empty optional.
    if (&range == &app::frames_range && o.frames) return double(*o.frames);
    if (&range == &app::scale_range) return o.scale;
    if (&range == &app::record_scale_range && o.record_scale) return *o.record_scale;
    return std::nullopt;
}

// The page takes three of the options; the two scales belong to the command line alone, and their
// cases skip the page half of the test.
bool on_the_page(const app::NumberRange& range) {
    return &range == &app::fps_range || &range == &app::seed_range || &range == &app::frames_range;
}

std::optional<double> page_value(const app::WebOptions& o, const app::NumberRange& range) {
    if (&range == &app::fps_range) return o.fps;
    if (&range == &app::seed_range) return o.seed;
    // The caller has already filtered with on_the_page, so what remains here is the frames range.
    if (o.frames) return double(*o.frames);
    return std::nullopt;
}

TEST(Values, TheCommandLineAndThePageTakeTheSameNumbersAndRefuseTheSameTexts) {
    for (const ValueCase& c : value_cases) {
        const std::string option = "--" + std::string(c.range.name);
        // The text goes through shown() because some cases hold bytes such as NUL that don't
        // belong in a message. The expected error line below uses the same string.
        const std::string what = option + " '" + app::shown(c.text) + "'";
        const auto line = app::parse_options({option, c.text});
        if (c.value) {
            // An accepted line has no exit status at all. ASSERT stops here because the options
            // mean nothing after a refusal.
            ASSERT_FALSE(line.exit_status) << what << ": " << line.output;
            EXPECT_EQ(command_line_value(line.options, c.range), c.value) << what;
        } else {
            // Unlike the page, the command line turns a refused value into exit status 2 and a
            // message that names the option, the text and what was expected.
            EXPECT_EQ(line.exit_status, 2) << what;
            EXPECT_EQ(line.output, "starlit-advert: " + what + ": expected " + std::string(c.range.expected) +
                                       "\nRun with --help for the options.\n");
        }
        if (!on_the_page(c.range)) continue;
        const std::string given = std::string(c.range.name) + "=" + c.text;
        // The text is encoded for the address, so the page has to decode it back to the same bytes
        // before judging it.
        const auto page = app::web_options("?" + std::string(c.range.name) + "=" + percent_encoded(c.text));
        if (c.value) {
            EXPECT_EQ(page_value(page, c.range), c.value) << given;
            EXPECT_TRUE(page.ignored.empty()) << app::ignored_message(page);
        } else {
            // A refused value leaves the option as it is in a fresh WebOptions, so the page
            // carries on with its default.
            EXPECT_EQ(page_value(page, c.range), page_value(app::WebOptions{}, c.range)) << given;
            // Comparing the whole list also shows that the value is reported once and that nothing
            // else was ignored.
            EXPECT_EQ(page.ignored, std::vector<std::string>{std::string(c.range.name) + "=" + app::shown(c.text) +
                                                             " (expected " + std::string(c.range.expected) + ")"});
        }
    }
}

TEST(Values, TheLastRepeatedValueCountsOnBoth) {
    // The invalid first rate does no harm, because a later --fps replaces it before values are
    // judged. The seeds mix the two spellings, a separate argument and an equals sign, and still
    // count as repeats of one option.
    const auto line = app::parse_options({"--fps", "0x46", "--fps", "30", "--seed", "1", "--seed=2", "--frames", "5",
                                          "--frames", "6"});
    ASSERT_FALSE(line.exit_status) << line.output;
    EXPECT_EQ(line.options.fps, 30.0);
    EXPECT_EQ(line.options.seed, 2.0);
    EXPECT_EQ(line.options.frames, 6);
    // In the opposite order the bad value is the last one, and the earlier good one doesn't rescue
    // it.
    EXPECT_EQ(app::parse_options({"--fps", "30", "--fps", "0x46"}).exit_status, 2);

    const auto page = app::web_options("?fps=0x46&fps=30&seed=1&seed=2&frames=5&frames=6");
    EXPECT_EQ(page.fps, 30.0);
    EXPECT_EQ(page.seed, 2.0);
    EXPECT_EQ(page.frames, 6);
    // Replaced values are still reported, in the order of the address. The reason for 0x46 is that
    // it was given again, not that it is malformed.
    EXPECT_EQ(app::ignored_message(page),
              "starlit-advert: ignored in the address: fps=0x46 (given again later); seed=1 (given again later); "
              "frames=5 (given again later)");
    EXPECT_EQ(app::web_options("?fps=30&fps=abc").fps, 70.0);  // the last is refused: the default
}

// Every ignored value is named, in one line that holds no NUL or control byte and stays short
// whatever the address holds.
TEST(Values, ThePageNamesEveryIgnoredValueSafely) {
    // An empty message means that nothing was ignored. In the address %2B decodes to '+' but a
    // bare '+' to a space, so the two fives are shown differently. In "?fsp=30&&=&x" the empty
    // piece between the ampersands is skipped, "=" is a pair with an empty name and value, and "x"
    // gets an empty value. The thousand nines are cut at longest_shown and followed by three dots.
    const struct {
        std::string query;
        std::string message;
    } cases[] = {
        {"", ""},
        {"?seed=1234.5&frames=3600&fps=0", ""},
        {"?fps=abc&frames=-1&seed=7",
         "starlit-advert: ignored in the address: fps=abc (expected 0 (unpaced) or a rate from 1e-9 to 100000 "
         "frames a second); frames=-1 (expected a whole number from 1 to 1099511627776)"},
        {"?seed=1%00x", "starlit-advert: ignored in the address: seed=1\\x00x (expected " +
                            std::string(app::seed_range.expected) + ")"},
        {"?fps=%2B5&seed=+5", "starlit-advert: ignored in the address: fps=+5 (expected " +
                                  std::string(app::fps_range.expected) + "); seed= 5 (expected " +
                                  std::string(app::seed_range.expected) + ")"},
        {"?fsp=30&&=&x", "starlit-advert: ignored in the address: fsp=30 (not an option of the page: fps, seed or "
                         "frames); = (not an option of the page: fps, seed or frames); x= (not an option of the "
                         "page: fps, seed or frames)"},
        {"?seed=" + std::string(1000, '9'), "starlit-advert: ignored in the address: seed=" +
                                                std::string(app::longest_shown, '9') + "... (expected " +
                                                std::string(app::seed_range.expected) + ")"},
    };
    for (const auto& c : cases) {
        const auto page = app::web_options(c.query);
        // The whole message is compared, so an extra or missing entry, or a changed order, fails
        // as well.
        EXPECT_EQ(app::ignored_message(page), c.message) << c.query;
    }
    // The table checks messages alone; this confirms that a good value in the address does reach
    // the options.
    EXPECT_EQ(app::web_options("?seed=7").seed, 7.0);
}

}  // namespace
