// Text on both screens: the cursor, printing, colours, and the checks on their ranges.
#include "fixture.hpp"
#include "services/failure.hpp"
#include "display/font8x8.hpp"

namespace {

// Drives the Screen calls on the fixture's machine and checks what they leave in display(): colour
// indexes of pixels in graphics mode, character cells in text mode, and the cursor and colours.
// The helpers turn a graphics cell or a text row into a string, so that an expectation reads like
// the screen itself. Range failures are told apart by the site they carry, because their message
// text is the same. Column and colour limits depend on the mode and the text size, so those are
// set before the calls under test.
class Text : public starlit_test::Machine {
protected:
    // The 8x8 cell at (row, column) of the graphics screen as string art, '.' for index 0.
    std::string cell_art(int row, int column) {
        std::string art;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Rows and columns count from 1 and pixels from 0: the cell at row 3, column 5
                // starts at x 32, y 16.
                const int v = display().pixel(8 * (column - 1) + x, 8 * (row - 1) + y);
                // Just the last digit of the index is shown, so 7 and 17 look alike, while index
                // 10 gives '0' and stays distinct from the '.' of index 0.
                art += v ? static_cast<char>('0' + v % 10) : '.';
            }
            art += '\n';
        }
        return art;
    }
    std::string row_text(int row) {
        std::string s;
        // The string is as long as the current column count, so a comparison with 80 blanks also
        // checks the width.
        for (int c = 1; c <= display().text.columns; ++c) s += static_cast<char>(display().text.cell(row, c).ch);
        return s;
    }
};

// Runs f and returns the site of the failure it throws. The parameter is a plain function pointer,
// so the lambdas passed in can't capture anything. Another type of exception isn't caught here and
// fails the calling test.
services::Site failure_site(void (*f)()) {
    try {
        f();
    } catch (const services::Failure& e) {
        EXPECT_STREQ(e.what(), "Illegal function call");
        return e.site;
    }
    // Reached when f returns normally. The failure is recorded without ending the test, so a loop
    // over several cases goes on.
    ADD_FAILURE() << "no failure";
    return {};
}

}  // namespace

TEST_F(Text, GraphicsPrintDrawsTheGlyphInTheTextColourOverTheWholeCell) {
    enter_graphics();
    EXPECT_EQ(display().foreground, 15);
    // The box spans x 32 to 39 and y 16 to 23, exactly the cell printed below. A pixel that print
    // left alone would show as '9' in the art.
    Screen::draw(8 * 4, 8 * 2, 8 * 4 + 7, 8 * 2 + 7, 9, Screen::Shape::FilledBox);  // something under the cell
    Screen::move_cursor(3, 5);
    Screen::set_colour(7);
    // With false no line end follows the text, so the cursor stops in the column after it, here 6.
    Screen::print("A", false);
    EXPECT_EQ(cell_art(3, 5),
              "..77....\n"
              ".7777...\n"
              "77..77..\n"
              "77..77..\n"
              "777777..\n"
              "77..77..\n"
              "77..77..\n"
              "........\n");
    EXPECT_EQ(display().text.cursor_row, 3);
    EXPECT_EQ(display().text.cursor_column, 6);
}

TEST_F(Text, AnEmptyTextDrawsNothingAndLeavesTheCursor) {
    enter_graphics();
    Screen::move_cursor(20, 21);
    Screen::print("", false);
    EXPECT_EQ(display().text.cursor_column, 21);
    // ASSERT stops at the first wrong pixel instead of reporting one failure for each.
    for (auto p : display().frame.pixels) ASSERT_EQ(p, 0);
}

TEST_F(Text, FortyCharactersFillTheRowAndTheCursorWaitsInTheLastColumn) {
    enter_graphics();
    Screen::move_cursor(20, 1);
    Screen::print(std::string(40, 'X'), false);
    // After column 40 the wrap is held back until another character comes. Wrapping at once would
    // put the cursor in row 21, and on the bottom row it would scroll a full line away.
    EXPECT_EQ(display().text.cursor_row, 20);
    EXPECT_EQ(display().text.cursor_column, 40);
    // Differing cells show that the last X was drawn in column 40 and did not spill into row 21.
    EXPECT_NE(cell_art(20, 40), cell_art(21, 1));
    std::string blank_cell;
    for (int i = 0; i < 8; ++i) blank_cell += "........\n";
    EXPECT_EQ(cell_art(21, 1), blank_cell);
    // The next character goes to the next row.
    Screen::print("Y", false);
    EXPECT_EQ(display().text.cursor_row, 21);
    EXPECT_EQ(display().text.cursor_column, 2);
}

TEST_F(Text, ATextLongerThanTheRestOfTheRowStartsOnTheNextRow) {
    Screen::set_mode(Screen::ScreenMode::Text);
    Screen::set_text_size(80, 25);
    Screen::move_cursor(1, 75);
    // Columns 75 to 80 have room for six of the ten characters, so the whole text moves to row 2
    // instead of being split.
    Screen::print("0123456789", false);
    EXPECT_EQ(row_text(1), std::string(80, ' '));
    EXPECT_EQ(row_text(2).substr(0, 11), "0123456789 ");
}

TEST_F(Text, LineEndsMoveToTheNextRowAndScrollAtTheBottom) {
    Screen::set_mode(Screen::ScreenMode::Text);
    Screen::set_text_size(80, 25);
    Screen::print("top", true);
    EXPECT_EQ(display().text.cursor_row, 2);
    EXPECT_EQ(display().text.cursor_column, 1);
    Screen::move_cursor(25, 1);
    // The line end on row 25 scrolls the screen by one: the text moves up to row 24, and the
    // cursor stays on a row 25 that is now blank.
    Screen::print("bottom", true);
    EXPECT_EQ(display().text.cursor_row, 25);
    EXPECT_EQ(row_text(24).substr(0, 6), "bottom");
    EXPECT_EQ(row_text(25), std::string(80, ' '));
}

TEST_F(Text, ModesKeepTheirColumnsUntilTheTextSizeChanges) {
    EXPECT_EQ(display().text.columns, 80);  // the DOS prompt's screen
    enter_graphics();
    EXPECT_EQ(display().text.columns, 40);
    Screen::set_mode(Screen::ScreenMode::Text);
    // Going back to text mode keeps the 40 columns of the graphics mode; it takes set_text_size to
    // widen the screen.
    EXPECT_EQ(display().text.columns, 40);
    // This character is there to be wiped, so that the clearing by the size change can be seen.
    Screen::print("x", false);
    Screen::set_text_size(80, 25);
    EXPECT_EQ(display().text.columns, 80);
    EXPECT_EQ(display().text.cell(1, 1).ch, ' ');  // the switch cleared the screen
    Screen::print("y", false);
    Screen::set_text_size(80, 25);  // the size already set: nothing happens
    EXPECT_EQ(display().text.cell(1, 1).ch, 'y');
}

TEST_F(Text, OutOfRangeCallsAreIllegalFunctionCalls) {
    using services::Site;
    const struct {
        Screen::ScreenMode mode;  // the text mode here is the 80 by 25 screen
        const char* call;
        void (*f)();
        Site site;
    } cases[] = {
        {Screen::ScreenMode::Graphics320x200, "row 0", [] { Screen::move_cursor(0, 1); }, Site::MoveCursorRow},
        {Screen::ScreenMode::Graphics320x200, "row 26", [] { Screen::move_cursor(26, 1); }, Site::MoveCursorRow},
        {Screen::ScreenMode::Graphics320x200, "column 0", [] { Screen::move_cursor(1, 0); }, Site::MoveCursorColumn},
        {Screen::ScreenMode::Graphics320x200, "column 41", [] { Screen::move_cursor(1, 41); }, Site::MoveCursorColumn},
        {Screen::ScreenMode::Graphics320x200, "column 0.5, which gives 0", [] { Screen::move_cursor(20, 0.5f); },
         Site::MoveCursorColumn},
        {Screen::ScreenMode::Graphics320x200, "colour 256", [] { Screen::set_colour(256); }, Site::SetColourForeground},
        {Screen::ScreenMode::Graphics320x200, "colour -1", [] { Screen::set_colour(-1); }, Site::SetColourForeground},
        {Screen::ScreenMode::Graphics320x200, "a background", [] { Screen::set_colour(7, 0); }, Site::SetColourBackground},
        {Screen::ScreenMode::Graphics320x200, "80 columns", [] { Screen::set_text_size(80, 25); },
         Site::SetTextSizeUnsupported},
        {Screen::ScreenMode::Graphics320x200, "mode 9", [] { Screen::set_mode(static_cast<Screen::ScreenMode>(9)); },
         Site::SetModeUnknown},
        {Screen::ScreenMode::Text, "column 81", [] { Screen::move_cursor(1, 81); }, Site::MoveCursorColumn},
        {Screen::ScreenMode::Text, "foreground 32", [] { Screen::set_colour(32, 0); }, Site::SetColourForeground},
        {Screen::ScreenMode::Text, "background 16", [] { Screen::set_colour(3, 16); }, Site::SetColourBackground},
        {Screen::ScreenMode::Text, "132 columns", [] { Screen::set_text_size(132, 25); }, Site::SetTextSizeUnsupported},
        {Screen::ScreenMode::Text, "50 rows", [] { Screen::set_text_size(80, 50); }, Site::SetTextSizeUnsupported},
    };
    for (const auto& c : cases) {
        Screen::set_mode(c.mode);
        // After a graphics case the text mode would still have 40 columns, and column 81 would
        // then fail against the wrong limit.
        if (c.mode == Screen::ScreenMode::Text) Screen::set_text_size(80, 25);
        EXPECT_EQ(failure_site(c.f), c.site) << c.call;
    }
}

// The last row, column and colour of each mode are in range.
TEST_F(Text, TheEndsOfTheRangesAreAccepted) {
    enter_graphics();
    Screen::move_cursor(25, 40);
    // Acceptance shows as the absence of an exception, which would fail the test. The next mode
    // switch comes after this, so each half uses its own mode's limits.
    Screen::set_colour(255);
    Screen::set_mode(Screen::ScreenMode::Text);
    Screen::set_text_size(80, 25);
    Screen::move_cursor(25, 80);
    Screen::set_colour(31, 15);
    EXPECT_EQ(display().text.cursor_column, 80);
    EXPECT_EQ(display().foreground, 31);
    EXPECT_EQ(display().background, 15);
}

TEST_F(Text, TheGraphicsModeFailsWhenNoOutputCanShowIt) {
    struct NoGraphics final : outputs::Output {
        // A non-empty string from open() is the reason why the output could not open; it comes
        // back through why_outputs_did_not_open().
        std::string open() override { return "no display here"; }
        outputs::Event present(const display::Picture&, keyboard::KeyBuffer&) override { return outputs::Event::None; }
        void close(const display::Picture&) override {}
    } none;
    machine::Settings settings;
    settings.shows = &none;
    machine::boot(settings);
    // Capturing starts after boot, so the check covers what the mode switch writes to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(failure_site([] { Screen::set_mode(Screen::ScreenMode::Graphics320x200); }),
              services::Site::SetModeNoGraphics);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the machine says nothing itself";
    EXPECT_EQ(machine::why_outputs_did_not_open(), "no display here");
    // The failed switch leaves the machine in text mode.
    EXPECT_EQ(display().mode, display::Mode::Text);
}
