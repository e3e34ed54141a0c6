/*
 * Hands lists of words to parse_options and checks what comes back: the options, the text to
 * print, and an exit status that is set only when the program is to end instead of running the
 * advert. For recordings the parsed options go on through recording_format, record_size and
 * video_coding, so the choice of format, frame size and encoder is tested together with the
 * parsing. Most cases stand in tables, and each test builds its own lists and leaves nothing for
 * the next.
 */
#include <gtest/gtest.h>

#include "app/options.hpp"
#include "outputs/files/file_output.hpp"

using app::parse_options;
using namespace std::string_literals;

// Pins the defaults, so that a changed default shows up here and not first in a run of the
// program.
TEST(Options, NoOptionsRunTheAdvertAsItWasMade) {
    const auto r = parse_options({});
    // An empty status means "go on and run"; it is not the same as status 0, which --help and
    // --version give.
    EXPECT_FALSE(r.exit_status);
    EXPECT_EQ(r.options.display, app::DisplayChoice::Auto);
    EXPECT_EQ(r.options.fps, 70.0);
    // Seed, frames and screenshot have no default value: they stay empty, so "not given" can be
    // told from every number or name.
    EXPECT_FALSE(r.options.seed);
    EXPECT_FALSE(r.options.frames);
    EXPECT_FALSE(r.options.screenshot);
    EXPECT_EQ(r.options.scale, 3);
}

TEST(Options, ReadTheirValues) {
    // Values follow as separate words here, while --fullscreen stands last with no word after it
    // and still counts as yes.
    const auto r = parse_options({"--display", "none", "--fps", "0", "--seed", "1234.5", "--frames", "3120",
                                  "--screenshot", "out.png", "--scale", "2", "--fullscreen"});
    // Stops the test before the optionals below are read, and shows the parser's own message as
    // the reason.
    ASSERT_FALSE(r.exit_status) << r.output;
    EXPECT_EQ(r.options.display, app::DisplayChoice::None);
    // 0 is a value of its own, meaning unpaced, and lies outside the range of rates that starts at
    // 1e-9.
    EXPECT_EQ(r.options.fps, 0.0);
    // 1234.5 has an exact binary form, so comparing with plain equality is sound.
    EXPECT_EQ(*r.options.seed, 1234.5);
    EXPECT_EQ(*r.options.frames, 3120);
    EXPECT_EQ(*r.options.screenshot, "out.png");
    EXPECT_EQ(r.options.scale, 2);
    EXPECT_TRUE(r.options.fullscreen);
}

TEST(Options, HelpAndVersionEndAtOnceWithStatusZero) {
    for (const char* flag : {"--help", "--version"}) {
        const auto r = parse_options({flag});
        // Asks whether a status is present, not whether it is nonzero; the 0 itself is checked on
        // the next line.
        ASSERT_TRUE(r.exit_status);
        EXPECT_EQ(*r.exit_status, 0);
        EXPECT_NE(r.output.find("starlit-advert"), std::string::npos) << r.output;
    }
}

// Recordings: the extension chooses the format, and the size is 4:3 (640x480 for GIF, 960x720 for
// video), 320 N by 240 N with --record-scale, or the screen's own 320x200 with --record-exact.
TEST(Options, RecordingsTakeTheirFormatFromTheNameAndTheirSizeFromTheScale) {
    // The sizes are multiples of 320x240: a GIF defaults to twice that, a video to three times,
    // and --record-scale 4 gives 1280x960. The dot in dir.x shows that a directory's dot does not
    // count as the extension, and a.MP4 that the extension's case does not matter. The file name
    // must stay the second word of each list, for the failure messages print args[1].
    const struct {
        std::vector<std::string> args;
        outputs::FileFormat format;
        outputs::RecordSize size;
    } cases[] = {
        {{"--record", "a.gif"}, outputs::FileFormat::Gif, {640, 480}},
        {{"--record", "a.MP4"}, outputs::FileFormat::Mp4, {960, 720}},
        {{"--record", "dir.x/a.webm", "--record-scale", "4"}, outputs::FileFormat::Webm, {1280, 960}},
        {{"--record", "a.gif", "--record-scale", "1"}, outputs::FileFormat::Gif, {320, 240}},
        {{"--record", "a.gif", "--record-exact"}, outputs::FileFormat::Gif, {320, 200}},
        {{"--record", "a.mp4", "--record-exact"}, outputs::FileFormat::Mp4, {320, 200}},
        {{"--record", "-"}, outputs::FileFormat::Gif, {640, 480}},  // standard output
        {{"--record", "-", "--record-format", "WebM"}, outputs::FileFormat::Webm, {960, 720}},
        {{"--record", "a.gif", "--record-format", "mp4"}, outputs::FileFormat::Mp4, {960, 720}},  // named wins
        {{"--record", "advert", "--record-format", "gif"}, outputs::FileFormat::Gif, {640, 480}},
    };
    for (const auto& c : cases) {
        const auto r = parse_options(c.args);
        ASSERT_FALSE(r.exit_status) << c.args[1] << ": " << r.output;
        // The parser keeps the name and the format option apart; this call settles which of them
        // counts, and a name such as "-" or "advert" needs the option or a default.
        const auto format = outputs::recording_format(*r.options.record, r.options.record_format);
        ASSERT_TRUE(format) << c.args[1];
        EXPECT_EQ(*format, c.format) << c.args[1];
        // With no --record-scale the scale reaches record_size unset, so the default can depend on
        // the format.
        EXPECT_EQ(outputs::record_size(*format, r.options.record_scale, r.options.record_exact), c.size) << c.args[1];
    }
}

// A video's codec: its format's default (a WebM larger than VP9 is coded within a gigabyte, AV1),
// or the one --record-codec names, in any case, wherever it is taken (AV1 unpaced or with nothing
// shown).
TEST(Options, VideosTakeTheCodecNamedOrTheirFormatsDefault) {
    // The WebM rows stand on both sides of the limit: scale 12 is 3840x2880 and stays with VP9,
    // scale 13 is 4160x3120 and goes to AV1. The AV1 rows carry --display none or --fps 0 because
    // the parser refuses AV1 beside an advert shown at its pace. MP4 keeps H.264 even at scale 16.
    const struct {
        std::vector<std::string> args;
        const char* encoder;
    } cases[] = {
        {{"--record", "a.mp4"}, "libx264"},
        {{"--record", "a.webm"}, "libvpx-vp9"},
        {{"--record", "a.webm", "--record-scale", "12"}, "libvpx-vp9"},
        {{"--record", "a.webm", "--record-scale", "13", "--display", "none"}, "libaom-av1"},
        {{"--record", "a.webm", "--record-scale", "16", "--fps", "0"}, "libaom-av1"},
        {{"--record", "a.mp4", "--record-scale", "16"}, "libx264"},
        {{"--record", "a.mp4", "--record-codec", "h264"}, "libx264"},
        {{"--record", "a.webm", "--record-codec", "VP9"}, "libvpx-vp9"},
        {{"--record", "a.mp4", "--record-codec", "av1", "--display", "none"}, "libaom-av1"},
        {{"--record", "a.webm", "--record-codec", "av1", "--fps", "0"}, "libaom-av1"},
        {{"--record", "-", "--record-format", "webm", "--record-codec", "av1", "--display", "none"}, "libaom-av1"},
    };
    for (const auto& c : cases) {
        const auto r = parse_options(c.args);
        ASSERT_FALSE(r.exit_status) << c.args[1] << ": " << r.output;
        // Every row names its format by extension or by --record-format, so the optional holds a
        // value.
        const auto format = *outputs::recording_format(*r.options.record, r.options.record_format);
        // The size is passed too, since the default codec of a WebM depends on it.
        const outputs::VideoCoding* coding = outputs::video_coding(
            format, r.options.record_codec, outputs::record_size(format, r.options.record_scale, r.options.record_exact));
        // video_coding answers with a pointer that may be null, so this must end the test before
        // the encoder is read through it.
        ASSERT_NE(coding, nullptr) << c.args[1];
        EXPECT_STREQ(coding->codec.encoder, c.encoder) << c.args[1];
    }
}

TEST(Options, NumbersAreDecimalAndRatesCoverTheirWholeRange) {
    // A leading zero does not mean octal: 010 is 10, not 8, and 016 is 16, not 14. The -5 begins
    // with a dash but is still taken as the seed's value, unlike a word such as --fps, which
    // leaves --seed without one.
    auto r = parse_options({"--frames", "010", "--scale", "016", "--fps", "1e-9", "--seed", "-5"});
    ASSERT_FALSE(r.exit_status) << r.output;
    EXPECT_EQ(*r.options.frames, 10);
    EXPECT_EQ(r.options.scale, 16);
    EXPECT_EQ(r.options.fps, 1e-9);
    EXPECT_EQ(*r.options.seed, -5.0);
    // Both are the largest values accepted; 1099511627776 is 2 to the 40th, too large for a 32-bit
    // count of frames.
    r = parse_options({"--fps", "100000", "--frames", "1099511627776"});
    ASSERT_FALSE(r.exit_status) << r.output;
    EXPECT_EQ(r.options.fps, 100000.0);
}

TEST(Options, NamesIgnoreCaseTheLastOfARepeatedOptionCountsAndFlagsTakeNoWordButYesOrNo) {
    // Mixes the two ways to give a value, --name=value and --name value. --scale comes twice, and
    // the later 4 replaces the 2 without an error.
    auto r = parse_options({"--display=Terminal", "--terminal-graphics", "SIXEL", "--scale", "2", "--scale", "4",
                            "--record", "out.WebM", "--screenshot", "a/b.PNG"});
    ASSERT_FALSE(r.exit_status) << r.output;
    EXPECT_EQ(r.options.display, app::DisplayChoice::Terminal);
    EXPECT_EQ(r.options.terminal_graphics, outputs::TerminalGraphics::Sixel);
    EXPECT_EQ(r.options.scale, 4);
    // Case is ignored only in matching the extension: the file name itself must come back as
    // typed, since file systems may tell the two apart.
    EXPECT_EQ(*r.options.record, "out.WebM");
    EXPECT_EQ(*r.options.screenshot, "a/b.PNG");
    // A flag's yes or no is joined to it with an equals sign.
    EXPECT_FALSE(parse_options({"--fullscreen=no"}).options.fullscreen);
    EXPECT_TRUE(parse_options({"--fullscreen=yes"}).options.fullscreen);
}

TEST(Options, HelpShowsValuesInWordsWithTheirDefaultsWrappedToTheWidth) {
    // Widths narrower and wider than the usual 80 columns, so that the wrapping is seen to follow
    // the argument.
    for (const int width : {80, 50, 132}) {
        const auto r = parse_options({"--help"}, width);
        ASSERT_TRUE(r.exit_status);
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the text begins with the usage line.
        EXPECT_EQ(r.output.rfind("Usage: starlit-advert [OPTION]...\n", 0), 0u) << r.output;
        // These pieces must each survive on one line at every width, even at 50 columns, where the
        // list of terminal graphics is longer than the width.
        for (const char* shown : {"--display auto|window|terminal|none", "--terminal-graphics auto|kitty|sixel|braille|blocks",
                                  "--scale FACTOR", "--fps RATE", "(default: auto)"}) {
            EXPECT_NE(r.output.find(shown), std::string::npos) << shown << "\n" << r.output;
        }
        // Walks the text line by line. It relies on the help ending in a newline: after the last
        // line, end + 1 is then the text's size and the loop stops.
        std::size_t start = 0;
        while (start < r.output.size()) {
            const std::size_t end = r.output.find('\n', start);
            const std::string line = r.output.substr(start, end - start);
            // A line longer than the width is only an option that has its meaning on the next line.
            if (line.size() > static_cast<std::size_t>(width)) {
                // The search starts at column 2 to pass over the indent; two spaces further on
                // would be the gap before a meaning on the same line, which should have been
                // wrapped.
                EXPECT_EQ(line.find("  ", 2), std::string::npos) << line;
            }
            start = end + 1;
        }
        // Fragments of choices listed by number; the help must give them as words.
        for (const char* number : {"{0", "=0", "0,1"}) EXPECT_EQ(r.output.find(number), std::string::npos) << r.output;
    }
}

// Every wrong option or value ends with status 2 and this message on standard error, which
// names the option, the value as given, and what it takes (the numbers' own cases are in
// values_test.cpp).
TEST(Options, WrongArgumentsEndWithStatusTwoAndSayExactlyWhy) {
    // Wording shared by several rows, kept once so that they cannot drift apart.
    const std::string whole_1_to_16 = "expected a whole number from 1 to 16";
    const std::string recording = "expected a file name ending in .gif, .mp4, .webm or .ans, or --record-format";
    // Some rows pin which complaint wins. With --scale 0 before --display paper, the display is
    // reported although the scale comes first, and of --scale 4 --scale 0 only the last is judged.
    // The s suffix on the --fps row keeps the zero byte inside the string, where a plain literal
    // would end at it; the message must show it as \x00, as it shows a tab as \t. The sizes in the
    // codec rows follow from the scale: 13 times 320x240 is 4160x3120, and 14 times is 4480x3360.
    const struct {
        std::vector<std::string> args;
        // Only the part that differs from row to row; the program's name before it and the hint
        // after it are added in the check.
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=3"}, "unknown option --bogus=3"},
        {{"-x"}, "unknown option -x"},
        {{"-display"}, "unknown option -display"},
        {{"--disp", "none"}, "unknown option --disp"},  // no abbreviations
        {{"--fps\0x"s, "5"}, "unknown option --fps\\x00x"},
        {{"--"}, "unknown option --"},
        {{"-"}, "unknown option -"},
        {{"--display", "none", "extra"}, "unexpected argument 'extra': the advert takes only options"},
        {{"extra", "--display", "none"}, "unexpected argument 'extra': the advert takes only options"},
        {{""}, "unexpected argument '': the advert takes only options"},
        {{"--seed"}, "--seed needs a value: NUMBER"},
        {{"--seed", "--fps", "3"}, "--seed needs a value: NUMBER"},
        {{"--fps="}, "--fps needs a value: RATE"},
        {{"--display"}, "--display needs a value: auto|window|terminal|none"},
        {{"--record"}, "--record needs a value: FILE.gif|mp4|webm|ans"},
        {{"--display", "paper"}, "--display 'paper': expected auto, window, terminal or none"},
        {{"--display", "2"}, "--display '2': expected auto, window, terminal or none"},  // no enum numbers
        {{"--scale", "0", "--display", "paper"}, "--display 'paper': expected auto, window, terminal or none"},
        {{"--terminal-graphics", "1"}, "--terminal-graphics '1': expected auto, kitty, sixel, braille, blocks or ansi"},
        {{"--scale", "abc"}, "--scale 'abc': " + whole_1_to_16},
        {{"--scale", "4", "--scale", "0"}, "--scale '0': " + whole_1_to_16},
        {{"--record-scale", "17"}, "--record-scale '17': " + whole_1_to_16},
        {{"--fps", "-1"}, "--fps '-1': expected 0 (unpaced) or a rate from 1e-9 to 100000 frames a second"},
        {{"--frames", "many"}, "--frames 'many': expected a whole number from 1 to 1099511627776"},
        {{"--fullscreen=maybe"}, "--fullscreen 'maybe': expected yes, no, true, false, on, off, 1 or 0"},
        {{"--record", "x.png"}, "--record 'x.png': " + recording},
        {{"--record", "a.avi"}, "--record 'a.avi': " + recording},
        {{"--record", "dir/.gif"}, "--record 'dir/.gif': " + recording},
        {{"--record", "a.gif/"}, "--record 'a.gif/': " + recording},
        {{"--record", "x"}, "--record 'x': " + recording},
        {{"--record", "a\tb.avi"}, "--record 'a\\tb.avi': " + recording},
        {{"--screenshot", "x.gif"}, "--screenshot 'x.gif': expected a file name ending in .png"},
        {{"--screenshot", "-"}, "--screenshot '-': expected a file name ending in .png"},
        {{"--record", "a.gif", "--record-format", "png"}, "--record-format 'png': expected gif, mp4, webm or ans"},
        {{"--telnet", "--door", "DOOR32.SYS"}, "--telnet and --door cannot be used together: a door's board speaks to the caller"},
        {{"--door", "DOOR.SYS", "--display", "window"}, "--door shows the advert to a caller: use it without --display"},
        {{"--record", "", "--record-format", "gif"}, "--record '': expected a file name, or - for standard output"},
        {{"--record-format", "gif"}, "--record-format names the format of a recording: use it with --record"},
        {{"--record-codec", "h265"}, "--record-codec 'h265': expected h264, vp9 or av1"},
        {{"--record-codec", "av1"}, "--record-codec names the codec of a video: use it with --record"},
        {{"--record", "a.webm", "--record-codec", "h264"}, "--record-codec h264: a webm takes vp9 or av1"},
        {{"--record", "a.mp4", "--record-codec", "vp9"}, "--record-codec vp9: a mp4 takes h264 or av1"},
        {{"--record", "a.gif", "--record-codec", "av1"},
         "--record-codec av1: the recording is a gif, not a video (mp4 or webm)"},
        {{"--record", "a.webm", "--record-codec", "av1"},
         "--record-codec av1 is coded slower than the advert runs: record it with --display none or --fps 0, or "
         "choose another codec to record beside the advert shown at its pace"},
        {{"--record", "a.webm", "--record-codec", "vp9", "--record-scale", "13"},
         "--record-codec vp9: vp9 takes more than a gigabyte to code frames of 4160x3120: record at --record-scale 12 or "
         "less, or choose another codec"},
        {{"--record", "a.webm", "--record-scale", "14"},
         "--record-scale: a webm of 4480x3360 is coded in av1 (vp9 takes more than a gigabyte), which is coded slower "
         "than the advert runs: record it with --display none or --fps 0, or at --record-scale 12 or less"},
        {{"--record-scale", "2", "--record-exact"},
         "--record-scale and --record-exact cannot be used together: the exact frames are 320x200"},
    };
    for (const auto& c : cases) {
        const auto r = parse_options(c.args);
        // An optional compared with a number is unequal when empty, so an argument wrongly
        // accepted fails here without a separate check.
        EXPECT_EQ(r.exit_status, 2) << c.message;
        // Compares the whole output, so extra text or a second complaint fails as well as a wrong
        // one.
        EXPECT_EQ(r.output, "starlit-advert: " + c.message + "\nRun with --help for the options.\n");
    }
}
