// The main program: start-up, the frame loop, the pause and the exit screen.
#include <map>

#include "fixture.hpp"
#include "outputs/text/console_output.hpp"
#include "services/failure.hpp"

using starlit_test::Machine;
using advert::state;

namespace {

// Counts the frames it is shown, like a display would.
struct CountingOutput final : outputs::Output {
    std::string open() override { return {}; }
    outputs::Event present(const display::Picture&, keyboard::KeyBuffer&) override {
        ++frames;
        return outputs::Event::None;
    }
    void close(const display::Picture&) override { closed = true; }
    int frames = 0;
    bool closed = false;
};

}  // namespace

// What start-up prepares, as the frames that follow show it: a blank graphics screen in the
// default palette; 75 stars, 9 moving 3 pixels a frame, 19 moving 2 and 47 moving 1, each drawn in
// its layer's colour where it was placed; the word mark's colours starting at 32 and stepping by one
// at frame 15; no message before frame 200.
TEST_F(Machine, StartUpPreparesWhatTheFirstFramesShow) {
    advert::start_up();
    EXPECT_EQ(display().mode, display::Mode::Graphics320x200);
    EXPECT_EQ(display().frame.palette, display::vga_default_palette());
    for (auto p : display().frame.pixels) ASSERT_EQ(p, 0) << "start-up draws nothing";

    const std::vector<float> placed_x = state.star_x, placed_y = state.star_y;
    advert::run_frame();
    std::map<float, int> stars_by_speed;
    for (std::size_t i = 1; i < placed_x.size(); ++i) {
        const float speed = state.star_x[i] - placed_x[i];
        ++stars_by_speed[speed];
        const int colour = speed == 3 ? 15 : speed == 2 ? 7 : 8;
        const int x = static_cast<int>(placed_x[i]), y = static_cast<int>(placed_y[i]);
        // A star under the word mark or under a later star shows their colour instead.
        bool covered = y >= 10 && y <= 55;
        for (std::size_t j = i + 1; j < placed_x.size(); ++j) {
            const float speed_j = state.star_x[j] - placed_x[j];  // erased at x - speed, drawn at x
            covered = covered || (placed_y[j] == placed_y[i] &&
                                  (placed_x[j] == placed_x[i] || placed_x[j] - speed_j == placed_x[i]));
        }
        if (!covered) {
            EXPECT_EQ(display().pixel(x, y), colour) << "star " << i;
        }
    }
    EXPECT_EQ(stars_by_speed, (std::map<float, int>{{1, 47}, {2, 19}, {3, 9}}));
    EXPECT_EQ(display().pixel(219, 10), 32 + 2) << "the O of the name, offset 2, in frame 1";

    for (int frame = 2; frame <= 15; ++frame) advert::run_frame();
    EXPECT_EQ(display().pixel(219, 10), 33 + 2) << "one step up at frame 15";
    // The message line (text row 20) holds no more than the stars on it.
    int lit = 0, stars_on_line = 0;
    for (int y = 152; y < 160; ++y)
        for (int x = 0; x < 320; ++x) lit += display().pixel(x, y) != 0;
    for (std::size_t i = 1; i < state.star_y.size(); ++i) stars_on_line += state.star_y[i] >= 152 && state.star_y[i] < 160;
    EXPECT_LE(lit, stars_on_line) << "no message before frame 200";
}

TEST_F(Machine, AKeyWaitingAtTheStartEndsTheLoopAfterExactlyOneFrame) {
    CountingOutput counter;
    machine::boot(starlit_test::headless(&counter, starlit_test::fixed_time));
    machine::keyboard_buffer().push("x");
    machine::keyboard_buffer().push("y");  // a second key stays for whatever runs next
    advert::main_program();
    EXPECT_EQ(state.frame, 1);
    EXPECT_EQ(counter.frames, 1);
    EXPECT_TRUE(counter.closed) << "the graphics screen was left";
    ASSERT_EQ(machine::keyboard_buffer().size(), 1u);
    EXPECT_EQ(machine::keyboard_buffer().take(), "y");
}

TEST_F(Machine, EveryKeyWithATextEndsTheLoopAndEmptyTextsDoNot) {
    for (const std::string& key : {std::string("a"), std::string("\r"), std::string("\x1b"), std::string("\x03"),
                                  std::string("\0\x48", 2), std::string("\0\x86", 2)}) {
        SetUp();
        for (int i = 0; i < 3; ++i) machine::keyboard_buffer().push("");  // Ctrl+Break, unknown keys
        machine::keyboard_buffer().push(key);
        advert::main_program();
        EXPECT_EQ(state.frame, 4) << "key of " << key.size() << " bytes";
        TearDown();
    }
}

TEST_F(Machine, ThePauseCountsOnTheSharedStarCounter) {
    advert::pause();
    EXPECT_EQ(state.star_index, 2501);
}

TEST_F(Machine, TheFrameCounterStopsGrowingAtTwoToTheTwentyFourth) {
    advert::start_up();
    state.frame = 16777215;
    advert::run_frame();
    EXPECT_EQ(state.frame, 16777216);
    advert::run_frame();
    EXPECT_EQ(state.frame, 16777216);
}

TEST_F(Machine, TheExitScreenIsTheBoardsNameAndNumberInCyanWithTheCursorOnRowFive) {
    machine::keyboard_buffer().push(" ");
    advert::main_program();
    const auto& d = display();
    EXPECT_EQ(d.mode, display::Mode::Text);
    EXPECT_EQ(d.text.columns, 80);
    EXPECT_EQ(d.text.cursor_row, 5);
    EXPECT_EQ(d.text.cursor_column, 1);
    EXPECT_EQ(d.foreground, 7);
    EXPECT_EQ(d.background, 0);
    EXPECT_EQ(outputs::render_text_screen(d.text, {true, true}),
              "\x1b[H\x1b[2J"
              "\x1b[1;1H\x1b[0;36;40mTHE STARLIT COVE BBS\x1b[0m"
              "\x1b[2;4H\x1b[0;36;40m(723) 555-0117\x1b[0m"
              "\x1b[5;1H");
    EXPECT_EQ(outputs::render_text_screen(d.text, {false, false}), "THE STARLIT COVE BBS\n   (723) 555-0117\n\n\n");
    for (int row = 3; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(d.text.cell(row, col).ch, ' ');
    EXPECT_EQ(d.text.cell(1, 1).fg, 3);
    EXPECT_EQ(d.text.cell(2, 1).fg, 3);
}

TEST_F(Machine, TheStartUpClearAndTheExitScreenReachTheConsole) {
    std::FILE* out = std::tmpfile();
    outputs::ConsoleOutput console(out, {false, false});
    starlit_test::boot_headless(starlit_test::fixed_time, {&console});
    machine::keyboard_buffer().push(" ");
    advert::main_program();
    machine::show_text_screen();
    std::rewind(out);
    char buffer[256] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, n), "THE STARLIT COVE BBS\n   (723) 555-0117\n\n\n");
}
