// The word mark: its drawing, the rules its table keeps, and the colour cycle.
#include <algorithm>
#include <map>
#include <set>

#include "advert/word_mark.hpp"
#include "fixture.hpp"

using advert::Primitive;
using advert::state;
using Screen::Shape;

namespace {

using advert::stroke_rows;
bool on_stroke_row(int y) { return std::find(std::begin(stroke_rows), std::end(stroke_rows), y) != std::end(stroke_rows); }

class WordMark : public starlit_test::Machine {
protected:
    void SetUp() override {
        Machine::SetUp();
        // The base class sets up the machine first, and only then does the advert start on it. The
        // timeline test counts its frames from this fresh start.
        advert::start_up();
    }
    // The word mark alone on a blank screen, with the current base colour.
    display::Frame alone() {
        // The whole frame is put aside and put back, so a test can take this picture between two
        // calls of run_frame without disturbing what is on the screen.
        const auto saved = display().frame;
        // With every pixel 0 beforehand, anything other than 0 in the result belongs to the mark.
        display().frame.pixels.fill(0);
        advert::draw_word_mark();
        auto out = display().frame;
        display().frame = saved;
        return out;
    }
};

struct Glyph {
    char ch;
    std::vector<Primitive> strokes;
    // The limits start beyond both sides of the screen, so the first stroke's min and max replace
    // them.
    int left = 10000, right = -1;
};

// The primitives of one row grouped into glyphs, left to right.
std::vector<Glyph> glyphs(std::span<const Primitive> row) {
    std::vector<Glyph> out;
    for (const Primitive& p : row) {
        const int lo = std::min(p.x1, p.x2), hi = std::max(p.x1, p.x2);
        // A glyph ends when the character changes or a stroke starts more than 2 columns past its
        // right edge. The second rule parts equal neighbours such as the digits of 555, which
        // stand 5 columns apart, while the uprights of the small H at 44 and 46 stay together. It
        // needs the table to list a glyph's strokes one after another, with none starting far
        // beyond those before it.
        if (out.empty() || out.back().ch != p.glyph || lo > out.back().right + 2) out.push_back({p.glyph, {}});
        Glyph& g = out.back();
        g.strokes.push_back(p);
        g.left = std::min(g.left, lo);
        g.right = std::max(g.right, hi);
    }
    return out;
}

// The rows are cut out of the table by position: 9 + 27 + 33 primitives make the 69 that the count
// test expects. Adding or removing a primitive moves the cuts after it.
std::span<const Primitive> prefix() { return advert::word_mark().subspan(0, 9); }
std::span<const Primitive> name_row() { return advert::word_mark().subspan(9, 27); }
std::span<const Primitive> number_row() { return advert::word_mark().subspan(36, 33); }

std::string spelled(const std::vector<Glyph>& gs) {
    std::string s;
    for (const auto& g : gs) s += g.ch;
    return s;
}

}  // namespace

TEST_F(WordMark, ThePrefixIsTheSmallGreyWordThe) {
    const auto frame = alone();
    std::set<std::pair<int, int>> expected;
    for (int x = 40; x <= 42; ++x) expected.insert({x, 10});
    // The stem of the T and both uprights of the H. Pixel (41, 10) is already there from the T's
    // bar, and the set holds it once.
    for (int y = 10; y <= 14; ++y) expected.insert({41, y}), expected.insert({44, y}), expected.insert({46, y});
    expected.insert({45, 12});  // the crossbar: one pixel
    for (int y = 10; y <= 14; ++y) expected.insert({48, y});
    for (int x = 48; x <= 50; ++x) expected.insert({x, 10}), expected.insert({x, 12}), expected.insert({x, 14});
    std::set<std::pair<int, int>> got;
    // The whole screen is searched, so a pixel of colour 8 anywhere outside the word fails the
    // test too.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (frame.pixel(x, y) == 8) got.insert({x, y});
    EXPECT_EQ(got, expected);
    for (const auto& p : prefix()) EXPECT_FALSE(p.colour.cycles);
}

TEST_F(WordMark, HyphensAreSolidLightGreyBars) {
    const auto frame = alone();
    // The left edges of the two hyphens. Each is an outline box only two rows high, which has no
    // inside left to fill and so comes out solid.
    for (int left : {113, 195}) {
        for (int x = left; x <= left + 6; ++x) {
            EXPECT_EQ(frame.pixel(x, 47), 7) << x;
            EXPECT_EQ(frame.pixel(x, 48), 7) << x;
            EXPECT_EQ(frame.pixel(x, 46), 0) << x;
            EXPECT_EQ(frame.pixel(x, 49), 0) << x;
        }
    }
}

TEST(WordMarkTable, SpellsTheNameAndTheNumberWithTheRightCounts) {
    EXPECT_EQ(advert::word_mark().size(), 69u);
    EXPECT_EQ(spelled(glyphs(prefix())), "THE");
    EXPECT_EQ(spelled(glyphs(name_row())), "STARLITCOVE");
    EXPECT_EQ(spelled(glyphs(number_row())), "723-555-0117");
    std::string digits;
    // Only the digits are compared, so the punctuation of the board's number may differ from the
    // hyphens drawn.
    for (char c : advert::board_phone)
        if (c >= '0' && c <= '9') digits += c;
    std::string drawn;
    for (const auto& g : glyphs(number_row()))
        if (g.ch != '-') drawn += g.ch;
    EXPECT_EQ(drawn, digits) << "the word mark shows the board's number";
    for (const auto& g : glyphs(name_row())) {
        EXPECT_GE(g.strokes.size(), 1u) << g.ch;
        EXPECT_LE(g.strokes.size(), 4u) << g.ch;
    }
    int digit_strokes = 0;
    for (const auto& g : glyphs(number_row())) {
        if (g.ch == '-') continue;
        digit_strokes += static_cast<int>(g.strokes.size());
        EXPECT_LE(g.strokes.size(), 5u) << g.ch;
    }
    // With one stroke for each of the two hyphens this makes up the 33 primitives of the number's
    // row.
    EXPECT_EQ(digit_strokes, 31);
}

TEST(WordMarkTable, KeepsItsBandsStrokeRowsWidthsAndGaps) {
    struct Band {
        std::span<const Primitive> row;
        int top, mid, bottom, start;
    };
    for (const Band& band : {Band{name_row(), 10, 17, 25, 70}, Band{number_row(), 40, 47, 55, 40}}) {
        const auto gs = glyphs(band.row);
        EXPECT_EQ(gs.front().left, band.start);
        for (std::size_t k = 0; k < gs.size(); ++k) {
            const Glyph& g = gs[k];
            // One less than the columns covered: a glyph that is a single vertical line has width
            // 0.
            const int width = g.right - g.left;
            for (const Primitive& p : g.strokes) {
                for (int y : {p.y1, p.y2}) {
                    EXPECT_GE(y, band.top) << g.ch;
                    EXPECT_LE(y, band.bottom) << g.ch;
                }
                // Every horizontal stroke, and every box's top and bottom edge, lies on a stroke row.
                if (p.y1 == p.y2 || p.shape == Shape::Box) {
                    EXPECT_TRUE(on_stroke_row(p.y1)) << g.ch << " at row " << p.y1;
                    EXPECT_TRUE(on_stroke_row(p.y2)) << g.ch << " at row " << p.y2;
                }
                if (p.shape == Shape::Box && g.ch != '-') {
                    const int a = std::min(p.y1, p.y2), b = std::max(p.y1, p.y2);
                    // A box takes the upper half, the lower half or the full height of its band:
                    // for the number, rows 40 to 47, 47 to 55 or 40 to 55.
                    EXPECT_TRUE((a == band.top || a == band.mid) && (b == band.mid || b == band.bottom)) << g.ch;
                }
                EXPECT_NE(p.shape, Shape::FilledBox);
            }
            if (g.ch == '-') {
                EXPECT_EQ(g.strokes.size(), 1u);
                EXPECT_EQ(g.strokes[0].shape, Shape::Box);
                EXPECT_TRUE(width == 5 || width == 6) << "a hyphen covers 6 or 7 columns";
            } else if (band.top == 10) {
                EXPECT_TRUE(width == 0 || (width >= 8 && width <= 15)) << g.ch << " is " << width << " wide";
            } else {
                EXPECT_TRUE(width == 0 || (width >= 20 && width <= 22)) << g.ch << " is " << width << " wide";
            }
            // The first glyph has no left neighbour; its place was checked against the band's
            // start.
            if (k == 0) continue;
            // A difference of columns, so a gap of 5 leaves 4 empty columns between two glyphs.
            const int gap = g.left - gs[k - 1].right;
            if (band.top == 10) {
                // The name has a single C, the first letter of its second word.
                const bool between_words = g.ch == 'C';
                EXPECT_TRUE(between_words ? gap == 25 : (gap >= 3 && gap <= 10)) << "gap before " << g.ch << ": " << gap;
            } else {
                const bool by_hyphen = g.ch == '-' || gs[k - 1].ch == '-';
                EXPECT_TRUE(by_hyphen ? (gap >= 2 && gap <= 5) : gap == 5) << "gap before " << g.ch << ": " << gap;
            }
        }
    }
}

TEST(WordMarkTable, ColourRunsGrowFromLeftToRight) {
    // Offsets per glyph: the name in runs of 3, 3, 3, 1 and 1 glyphs; the number in runs of
    // 4, 2, 1, 1, 1 and 1 digits with the hyphens fixed.
    auto offsets = [](std::span<const Primitive> row) {
        std::string out;
        for (const auto& g : glyphs(row)) {
            for (const auto& p : g.strokes) EXPECT_EQ(p.colour.cycles, g.ch != '-') << g.ch;
            for (const auto& p : g.strokes) EXPECT_EQ(p.colour.value, g.strokes[0].colour.value) << g.ch;
            // One character per glyph, which works while the offsets stay below 10.
            out += g.ch == '-' ? '-' : static_cast<char>('0' + g.strokes[0].colour.value);
        }
        return out;
    };
    EXPECT_EQ(offsets(name_row()), "00011122234");
    // The hyphens do not break a run: the first one is 7, 2, 3 and the 5 after the hyphen.
    EXPECT_EQ(offsets(number_row()), "000-011-2345");
    for (const auto& p : number_row())
        if (!p.colour.cycles) {
            EXPECT_EQ(p.colour.value, 7);
        }
}

TEST_F(WordMark, TheColourTimelineTurnsAtItsFrames) {
    // O of the name (offset 2) shows the base colour drawn in each frame.
    auto drawn_base = [this] { return display().pixel(219, 10) - 2; };
    const std::map<int, int> timeline = {
        {1, 32},    {14, 32},   {15, 33},   {29, 33},   {30, 34},   {3104, 238}, {3105, 239}, {3119, 239},
        {3120, 240}, {3121, 32}, {3134, 32}, {3135, 33}, {6239, 239}, {6240, 240}, {6241, 32},
    };
    int n = 0;
    for (auto [frame, base] : timeline) {
        // The count carries on from one entry to the next, so every frame from 1 to 6241 is
        // checked, not just those listed.
        while (n < frame) {
            advert::run_frame();
            ++n;
            // The colour steps every 15 frames through 208 values, 3120 frames in all. Frame 3119
            // gives 32 + 207 = 239; at 3120 the remainder would give 32, but that one frame is
            // drawn in 240.
            const int expected = n % 3120 == 0 ? 240 : 32 + (n / 15) % 208;
            ASSERT_EQ(drawn_base(), expected) << "frame " << n;
            // The stored colour stays within 32 to 239 even after the frame drawn in 240, because
            // it has gone back to 32 by the time run_frame returns.
            ASSERT_GE(state.base_colour, 32);
            ASSERT_LE(state.base_colour, 239);
        }
        EXPECT_EQ(drawn_base(), base) << "frame " << frame;
    }
    // Frame 3120 drew the name in 240 to 244 and the number in 240 to 245.
}

TEST_F(WordMark, Frame3120UsesTheTopOfTheCycle) {
    // Starts one frame before the turn instead of running 3119 frames.
    state.frame = 3119;
    state.base_colour = 239;
    advert::run_frame();
    const auto& d = display();
    EXPECT_EQ(d.pixel(70, 10), 240);   // S, run 0
    EXPECT_EQ(d.pixel(255, 10), 244);  // E, run 4
    EXPECT_EQ(d.pixel(40, 40), 240);   // 7, run 0
    EXPECT_EQ(d.pixel(239, 40), 245);  // last 7, run 5
    EXPECT_EQ(state.base_colour, 32);
}

TEST_F(WordMark, PastTwoToTheTwentyFourthFramesTheColourNoLongerSteps) {
    // This is 2^24 - 1. The first call brings the count to 16777216 and the other 59 leave it
    // there, as adding 1 to a single-precision float of that size does. That count is not a
    // multiple of 15, so no step comes.
    state.frame = 16777215;
    state.base_colour = 100;
    for (int i = 0; i < 60; ++i) advert::run_frame();
    EXPECT_EQ(state.frame, 16777216);
    EXPECT_EQ(state.base_colour, 100);
}

TEST_F(WordMark, AStarCrossingAGlyphLeavesItWholeAtTheEndOfEveryFrame) {
    // All stars start on row 199, far below the mark's last row, 55, before two of them are moved
    // into its path.
    for (int i = 1; i <= 75; ++i) state.star_x[i] = 20, state.star_y[i] = 199;
    // A slow star along the name's bottom row and a fast one through the number's mid-bar row.
    state.star_x[10] = 60, state.star_y[10] = 25;
    state.star_x[1] = 30, state.star_y[1] = 47;
    for (int n = 0; n < 260; ++n) {
        advert::run_frame();
        // Drawn in the colour stored after the frame, which matches the one on the screen because
        // 260 frames end well before frame 3120, where the two differ.
        const auto reference = alone();
        for (std::size_t k = 0; k < reference.pixels.size(); ++k) {
            // Only the mark's own pixels are compared; a star may show in the spaces between the
            // strokes.
            if (reference.pixels[k]) {
                ASSERT_EQ(display().frame.pixels[k], reference.pixels[k]) << "frame " << n;
            }
        }
    }
}
