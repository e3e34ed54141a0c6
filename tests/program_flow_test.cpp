// The main program: start-up, the frame loop, the pause and the exit screen.
#include "fixture.hpp"
#include "outputs/text/console_output.hpp"
#include "services/failure.hpp"

using starlit_test::Machine;
using advert::state;

namespace {

// Counts the frames it is shown, like a display would.
struct CountingOutput final : outputs::Output {
    std::string open() override { return {}; }
    outputs::Event present(const display::Picture&, display::KeyBuffer&) override {
        ++frames;
        return outputs::Event::None;
    }
    void close(const display::Picture&) override { closed = true; }
    int frames = 0;
    bool closed = false;
};

}  // namespace

TEST_F(Machine, StartUpLeavesTheStateTheFrameLoopExpects) {
    advert::start_up();
    EXPECT_EQ(display().mode, display::Mode::Graphics320x200);
    EXPECT_EQ(display().frame.palette, display::vga_default_palette());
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
    CountingOutput counter;
    machine::boot(machine::headless(&counter, starlit_test::fixed_time));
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
