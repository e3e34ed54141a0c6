// The message ticker: the list, centring, the timeline of messages, and erasing.
#include <map>

#include "fixture.hpp"
#include "services/failure.hpp"
#include "display/font8x8.hpp"

using advert::state;

namespace {

// Runs the advert's message ticker frame by frame and compares row 20 of the screen with the
// font's own bits. The tests share the global state with run_frame: some set its frame counter,
// message count and current message to jump to a moment, then run frames and read the state and
// pixels back. The stars live in the same state, and are parked where a test needs the row blank
// around its text. The machine is set up before advert::start_up, and both come before each
// fixture test.
class Ticker : public starlit_test::Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        advert::start_up();
    }
    // Stars that stand still in the bottom row, away from the message line.
    void park_stars() {
        // Star indexes run from 1 to 75. Pixel row 199 is the last one, well below the rows 152 to
        // 159 that the message line covers.
        for (int i = 1; i <= 75; ++i) state.star_x[i] = 20, state.star_y[i] = 199;
        state.fast_speed = state.medium_speed = state.slow_speed = 0;
    }
    // The column centre_text starts a text in, read back from where the cursor is left.
    int centred_column(const std::string& text) {
        advert::centre_text(20, text);
        const auto& d = display();
        // The cursor normally stops one column after the text: 21 characters from column 10 leave
        // it at 31, and 31 - 21 = 10. A text that ends in column 40 leaves it waiting there, so 41
        // is used instead: forty characters give 41 - 40 = 1.
        return d.wrap_pending ? 41 - static_cast<int>(text.size()) : d.text.cursor_column - static_cast<int>(text.size());
    }
    // Whether row 20 shows exactly `text` from `column` in colour 7, and index 0 elsewhere (or,
    // with `rest_blank` false, whatever else is there).
    ::testing::AssertionResult row_20_shows(const std::string& text, int column, bool rest_blank = true) {
        for (int c = 1; c <= 40; ++c) {
            // An empty text is inside nowhere, so the whole row must then be blank and the column
            // given doesn't matter.
            const bool inside = c >= column && c < column + static_cast<int>(text.size());
            if (!inside && !rest_blank) continue;
            const auto ch = inside ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(c - column)]) : ' ';
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // The leftmost pixel is the highest bit: x 0 tests 0x80 and x 7 tests 0x01.
                    const bool set = display::font8x8_row(ch, y) & (0x80 >> x);
                    // Row 20 starts at pixel row 8 * 19 = 152.
                    const int got = display().pixel(8 * (c - 1) + x, 152 + y);
                    if (got != (set ? 7 : 0)) {
                        return ::testing::AssertionFailure()
                               << "column " << c << " pixel (" << x << "," << y << ") is " << got;
                    }
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace

TEST(MessageList, HoldsTheSeventeenMessagesAndTheSentinel) {
    const auto list = advert::MessageList::items();
    // ASSERT ends the test on a wrong size, because the indexes below go up to 17.
    ASSERT_EQ(list.size(), 18u);
    EXPECT_EQ(list[1], "Lord,Tw2002,OOII,BRE,SRE!!!");
    EXPECT_EQ(list[10], "are gonna just sit here & read this?");
    EXPECT_EQ(list[15], "The Starlit Cove (723) 555-0117");
    EXPECT_EQ(list[16], "CALL NOW!!!!!!!!!");
    EXPECT_EQ(list[17], "STOP");
}

TEST_F(Ticker, EveryMessageStartsInItsColumn) {
    // Column and last column of every message on row 20.
    const std::pair<int, int> columns[17] = {{10, 30}, {8, 34}, {14, 27}, {18, 24}, {18, 23}, {19, 22},
                                             {10, 30}, {12, 28}, {16, 24}, {12, 29}, {3, 38},  {8, 32},
                                             {13, 28}, {6, 34},  {8, 32},  {6, 36},  {12, 28}};
    const auto list = advert::MessageList::items();
    // The loop stops before index 17, the sentinel, which has no column of its own.
    for (std::size_t k = 0; k < 17; ++k) {
        const int first = centred_column(list[k]);
        EXPECT_EQ(first, columns[k].first) << list[k];
        EXPECT_EQ(first + static_cast<int>(list[k].size()) - 1, columns[k].second) << list[k];
    }
}

TEST_F(Ticker, CentringRoundsHalfColumnsToEven) {
    // The columns are 21 minus half the length, with halves going to the even neighbour: length 21
    // gives 10.5 and so 10, length 7 gives 17.5 and so 18, and length 39 gives 1.5 and so 2.
    const std::map<int, int> column_of_length = {{21, 10}, {7, 18}, {31, 6}, {17, 12}, {9, 16}, {25, 8},
                                                 {29, 6},  {40, 1}, {39, 2}, {0, 21},  {1, 20}, {2, 20}};
    for (auto [length, column] : column_of_length) {
        EXPECT_EQ(centred_column(std::string(static_cast<std::size_t>(length), 'x')), column) << length;
    }
    // Forty characters fill the row: no wrap and no scroll.
    EXPECT_EQ(display().text.cursor_row, 20);
}

TEST_F(Ticker, ATextLongerThanFortyCharactersIsAnIllegalFunctionCall) {
    // Length 41 is the edge: 21 - 20.5 = 0.5 goes to the even 0, which is no column. Rounding up
    // would give column 1 and let the text through. Lengths 42 and 80 give 0 and -19.
    for (std::size_t length : {41u, 42u, 80u}) {
        try {
            advert::centre_text(20, std::string(length, 'x'));
            ADD_FAILURE() << length << " characters were printed";
        } catch (const services::Failure& f) {
            EXPECT_STREQ(f.what(), "Illegal function call");
            EXPECT_EQ(f.site, services::Site::MoveCursorColumn);
        }
    }
}

TEST_F(Ticker, MessagesFollowEachOtherEveryTwoHundredFrames) {
    park_stars();
    const auto list = advert::MessageList::items();
    // Frames must rise from entry to entry, since the loop below only runs forward. Message k
    // arrives at frame 200 * (k + 1): index 16 at 3400 and the sentinel at 3600.
    const struct {
        int frame;
        std::string message;
        int column;
    } timeline[] = {
        {1, "", 21},          {199, "", 21},        {200, list[0], 10},   {399, list[0], 10},
        {400, list[1], 8},    {401, list[1], 8},    {3400, list[16], 12}, {3599, list[16], 12},
        {3600, "STOP", 0},    {3601, "STOP", 0},    {5000, "STOP", 0},
    };
    int n = 0;
    for (const auto& t : timeline) {
        while (n < t.frame) advert::run_frame(), ++n;
        EXPECT_EQ(state.message, t.message) << "frame " << t.frame;
        // The sentinel becomes the current message but is not drawn, so a blank row is expected
        // for it.
        EXPECT_TRUE(row_20_shows(t.message == "STOP" ? "" : t.message, t.column)) << "frame " << t.frame;
    }
    EXPECT_EQ(state.messages_taken, 18);  // nothing is taken after the sentinel
}

TEST_F(Ticker, EachMessageStandsForExactlyTwoHundredFrames) {
    park_stars();
    std::map<std::string, int> frames_shown;
    // The counts add up to the 4000 frames: 199 before the first message, 17 * 200 = 3400 with
    // messages, and 401 from frame 3600 through 4000.
    for (int n = 1; n <= 4000; ++n) {
        advert::run_frame();
        ++frames_shown[state.message];
    }
    const auto list = advert::MessageList::items();
    for (std::size_t k = 0; k < 17; ++k) EXPECT_EQ(frames_shown[list[k]], 200) << list[k];
    EXPECT_EQ(frames_shown[""], 199);
    EXPECT_EQ(frames_shown["STOP"], 401);
}

TEST_F(Ticker, AShorterMessageLeavesNoTraceOfALongerOne) {
    park_stars();
    state.frame = 2199;
    // Ten taken means that indexes 0 to 9 are used up, so the next one taken is index 10.
    state.messages_taken = 10;
    state.message = advert::MessageList::items()[9];
    advert::run_frame();  // frame 2200: "And Much More!!!!!" gives way to the 36-character message
    EXPECT_TRUE(row_20_shows(advert::MessageList::items()[10], 3));
    // Just the frame counter jumps; the message and the count carry on from the step above. The
    // old text filled columns 3 to 38 and the new one fills 8 to 32, so remains on either side
    // would be found.
    state.frame = 2399;
    advert::run_frame();  // frame 2400: the 25-character message at column 8
    EXPECT_TRUE(row_20_shows(advert::MessageList::items()[11], 8));
}

TEST_F(Ticker, TheMessageIsWholeAtTheEndOfEveryFrameWhateverTheStarsDid) {
    // Stars of every layer on the message's rows.
    for (int i = 1; i <= 75; ++i) {
        state.star_y[i] = static_cast<float>(152 + i % 8);
        state.star_x[i] = static_cast<float>((i * 37) % 320);
    }
    // The first frame run is 200, which brings in message 0. The 300 frames end at 499, so the
    // change to message 1 at frame 400 is covered too.
    state.frame = 199;
    for (int n = 0; n < 300; ++n) {
        advert::run_frame();
        const std::string& m = state.message;
        const int column = m == "Lots of Online Games!" ? 10 : 8;
        // Stars may show beside the text, so the rest of the row isn't checked. Within the text's
        // cells even the unset pixels must be index 0.
        ASSERT_TRUE(row_20_shows(m, column, false)) << "frame " << state.frame;
    }
}

TEST_F(Ticker, TakingPastTheSentinelIsAFailure) {
    // All 18 entries count as taken, the sentinel included, so there is nothing left to take.
    state.messages_taken = 18;
    EXPECT_THROW(advert::MessageList::take_next(), services::Failure);
}
