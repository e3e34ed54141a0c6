// The main program: start-up, the frame loop, the pause and the exit screen.
#include "fixture.hpp"
#include "screen/failure.hpp"

using starlit_test::Machine;
using advert::state;

namespace {

// Counts the frames it is shown, like a display would.
struct CountingPresenter final : screen::Presenter {
    std::string open(const screen::Display&) override { return {}; }
    void present(const screen::Display&, screen::KeyBuffer&) override { ++frames; }
    void close(const screen::Display& d) override { closed_mode_was_graphics = d.mode == screen::ScreenMode::Graphics320x200; }
    int frames = 0;
    bool closed_mode_was_graphics = false;
};

}  // namespace

TEST_F(Machine, StartUpLeavesTheStateTheFrameLoopExpects) {
    advert::start_up();
    EXPECT_EQ(display().mode, screen::ScreenMode::Graphics320x200);
    EXPECT_EQ(display().frame.palette, screen::vga_default_palette());
    EXPECT_EQ(state.frame, 0);
    EXPECT_EQ(state.star_count, 75);
    EXPECT_EQ(state.star_x.size(), 76u);
    EXPECT_EQ(state.star_y.size(), 76u);
    EXPECT_EQ(state.fast_speed, 3);
    EXPECT_EQ(state.medium_speed, 2);
    EXPECT_EQ(state.slow_speed, 1);
    EXPECT_EQ(state.base_colour, 32);
    EXPECT_EQ(state.colour_step, 1);
    EXPECT_EQ(state.message, "");
    for (auto p : display().frame.pixels) ASSERT_EQ(p, 0) << "start-up draws nothing";
}

TEST_F(Machine, AKeyWaitingAtTheStartEndsTheLoopAfterExactlyOneFrame) {
    CountingPresenter counter;
    screen::configure_platform(starlit_test::headless(&counter));
    screen::keyboard_buffer().push("x");
    screen::keyboard_buffer().push("y");  // a second key stays for whatever runs next
    advert::main_program();
    EXPECT_EQ(state.frame, 1);
    EXPECT_EQ(counter.frames, 1);
    EXPECT_TRUE(counter.closed_mode_was_graphics);
    ASSERT_EQ(screen::keyboard_buffer().size(), 1u);
    EXPECT_EQ(screen::keyboard_buffer().take(), "y");
}

TEST_F(Machine, EveryKeyWithATextEndsTheLoopAndEmptyTextsDoNot) {
    for (const std::string& key : {std::string("a"), std::string("\r"), std::string("\x1b"), std::string("\x03"),
                                  std::string("\0\x48", 2), std::string("\0\x86", 2)}) {
        SetUp();
        for (int i = 0; i < 3; ++i) screen::keyboard_buffer().push("");  // Ctrl+Break, unknown keys
        screen::keyboard_buffer().push(key);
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
    screen::keyboard_buffer().push(" ");
    advert::main_program();
    const auto& d = display();
    EXPECT_EQ(d.mode, screen::ScreenMode::Text);
    EXPECT_EQ(d.text_columns, 80);
    EXPECT_EQ(d.cursor_row, 5);
    EXPECT_EQ(d.cursor_column, 1);
    EXPECT_EQ(d.foreground, 7);
    EXPECT_EQ(d.background, 0);
    EXPECT_EQ(screen::render_text_screen(d, {true, true}),
              "\x1b[H\x1b[2J"
              "\x1b[1;1H\x1b[0;36;40mTHE STARLIT COVE BBS\x1b[0m"
              "\x1b[2;4H\x1b[0;36;40m(723) 555-0117\x1b[0m"
              "\x1b[5;1H");
    EXPECT_EQ(screen::render_text_screen(d, {false, false}), "THE STARLIT COVE BBS\n   (723) 555-0117\n\n\n");
    for (int row = 3; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(d.cell(row, col).ch, ' ');
    EXPECT_EQ(d.cell(1, 1).fg, 3);
    EXPECT_EQ(d.cell(2, 1).fg, 3);
}

TEST_F(Machine, TheStartUpClearAndTheExitScreenReachTheConsole) {
    std::FILE* out = std::tmpfile();
    screen::set_text_console(out, {false, false});
    screen::keyboard_buffer().push(" ");
    advert::main_program();
    screen::present_text_screen(display());
    std::rewind(out);
    char buffer[256] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    screen::set_text_console(nullptr, {});
    EXPECT_EQ(std::string(buffer, n), "THE STARLIT COVE BBS\n   (723) 555-0117\n\n\n");
}
