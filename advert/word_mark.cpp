// The word mark: the line-drawn logo, and the colour cycle that drifts it through the palette.
#include "advert/word_mark.hpp"

#include <array>

#include "advert/advert.hpp"

namespace advert {
namespace {

using Screen::Shape;

constexpr ColourRule grey(int index) { return {false, static_cast<std::int16_t>(index)}; }
constexpr ColourRule run(int offset) { return {true, static_cast<std::int16_t>(offset)}; }

constexpr Primitive line(char g, int x1, int y1, int x2, int y2, ColourRule c) {
    return {g, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
            static_cast<std::int16_t>(y2), c, Shape::Line};
}
constexpr Primitive box(char g, int x1, int y1, int x2, int y2, ColourRule c) {
    return {g, static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1), static_cast<std::int16_t>(x2),
            static_cast<std::int16_t>(y2), c, Shape::Box};
}

// Two bands of glyphs. The name: rows 10 (top), 17 (mid-bar) and 25 (bottom), from x 70, glyphs
// 10 wide with gaps of 8 and 25 between the words. The number: rows 40, 47 and 55, from x 40,
// digits 20 wide with gaps of 5, and 3 beside a hyphen.
constexpr std::array<Primitive, 69> primitives = {{
    // ---- the prefix, small and dark grey: "THE" in x 40 to 50, y 10 to 14
    line('T', 40, 10, 42, 10, grey(8)),  // top bar
    line('T', 41, 10, 41, 14, grey(8)),  // stem
    line('H', 44, 10, 44, 14, grey(8)),  // left stem
    line('H', 45, 12, 45, 12, grey(8)),  // crossbar: a single pixel
    line('H', 46, 10, 46, 14, grey(8)),  // right stem
    line('E', 48, 10, 48, 14, grey(8)),  // stem
    line('E', 48, 10, 50, 10, grey(8)),  // top bar
    line('E', 48, 12, 50, 12, grey(8)),  // middle bar
    line('E', 48, 14, 50, 14, grey(8)),  // bottom bar

    // ---- the name, colour run 0: S T A
    //  S  ###########    a path: top bar, half stem down the left,
    //     #              bar across on the mid-bar row,
    //     ###########    and a diagonal back down to the bottom left
    //           ###
    //     ###
    line('S', 80, 10, 70, 10, run(0)),
    line('S', 70, 10, 70, 17, run(0)),
    line('S', 70, 17, 80, 17, run(0)),
    line('S', 80, 17, 70, 25, run(0)),
    line('T', 88, 10, 98, 10, run(0)),  // top bar
    line('T', 93, 10, 93, 25, run(0)),  // stem
    line('A', 106, 25, 111, 10, run(0)),  // left side, rising to the apex
    line('A', 111, 10, 116, 25, run(0)),  // right side
    line('A', 109, 17, 114, 17, run(0)),  // crossbar, from side to side
    // ---- colour run 1: R L I
    box('R', 124, 10, 134, 17, run(1)),   // upper bowl, its left edge the stem's top
    line('R', 124, 17, 124, 25, run(1)),  // lower half stem
    line('R', 128, 17, 134, 25, run(1)),  // leg
    line('L', 142, 10, 142, 25, run(1)),  // stem
    line('L', 142, 25, 150, 25, run(1)),  // bottom bar: the L is 8 wide
    line('I', 158, 10, 158, 25, run(1)),  // a single stem
    // ---- colour run 2: T, and across the gap between the words, C O
    line('T', 166, 10, 176, 10, run(2)),
    line('T', 171, 10, 171, 25, run(2)),
    line('C', 211, 10, 201, 10, run(2)),  // top bar
    line('C', 201, 10, 201, 25, run(2)),  // stem
    line('C', 201, 25, 211, 25, run(2)),  // bottom bar
    box('O', 219, 10, 229, 25, run(2)),   // one closed outline
    // ---- colour run 3: V
    line('V', 237, 10, 242, 25, run(3)),
    line('V', 242, 25, 247, 10, run(3)),
    // ---- colour run 4: E
    line('E', 255, 10, 255, 25, run(4)),  // stem
    line('E', 255, 10, 265, 10, run(4)),  // top bar
    line('E', 255, 17, 262, 17, run(4)),  // mid bar, shorter
    line('E', 255, 25, 265, 25, run(4)),  // bottom bar

    // ---- the number, colour run 0: 7 2 3 - 5
    line('7', 40, 40, 60, 40, run(0)),  // top bar
    line('7', 60, 40, 48, 55, run(0)),  // diagonal down to the bottom
    //  2  a path: top bar, half stem down the right, bar back across,
    //     half stem down the left, bottom bar
    line('2', 65, 40, 85, 40, run(0)),
    line('2', 85, 40, 85, 47, run(0)),
    line('2', 85, 47, 65, 47, run(0)),
    line('2', 65, 47, 65, 55, run(0)),
    line('2', 65, 55, 85, 55, run(0)),
    line('3', 90, 40, 110, 40, run(0)),   // top bar
    line('3', 96, 47, 110, 47, run(0)),   // mid bar, shorter
    line('3', 90, 55, 110, 55, run(0)),   // bottom bar
    line('3', 110, 40, 110, 55, run(0)),  // right stem
    box('-', 113, 47, 119, 48, grey(7)),  // hyphen: two rows high, so solid
    //  5  a path: top bar, half stem down the left, bar across,
    //     half stem down the right, bottom bar back
    line('5', 142, 40, 122, 40, run(0)),
    line('5', 122, 40, 122, 47, run(0)),
    line('5', 122, 47, 142, 47, run(0)),
    line('5', 142, 47, 142, 55, run(0)),
    line('5', 142, 55, 122, 55, run(0)),
    // ---- colour run 1: 5 5
    line('5', 167, 40, 147, 40, run(1)),
    line('5', 147, 40, 147, 47, run(1)),
    line('5', 147, 47, 167, 47, run(1)),
    line('5', 167, 47, 167, 55, run(1)),
    line('5', 167, 55, 147, 55, run(1)),
    line('5', 192, 40, 172, 40, run(1)),
    line('5', 172, 40, 172, 47, run(1)),
    line('5', 172, 47, 192, 47, run(1)),
    line('5', 192, 47, 192, 55, run(1)),
    line('5', 192, 55, 172, 55, run(1)),
    box('-', 195, 47, 201, 48, grey(7)),  // hyphen
    // ---- colour runs 2 to 5: 0, 1, 1, 7
    box('0', 204, 40, 224, 55, run(2)),    // one closed outline
    line('1', 229, 40, 229, 55, run(3)),   // a single stem
    line('1', 234, 40, 234, 55, run(4)),   // a single stem
    line('7', 239, 40, 259, 40, run(5)),   // top bar
    line('7', 259, 40, 247, 55, run(5)),   // diagonal down to the bottom
}};

// The colour a primitive is drawn in with the current base colour.
Number colour_of(const Primitive& p) {
    if (!p.colour.cycles) return p.colour.value;
    return state.base_colour + static_cast<Number>(p.colour.value);
}

}  // namespace

std::span<const Primitive> word_mark() { return primitives; }

// Every 15th frame the base colour moves one step up the palette.
void advance_colour() {
    if (services::is_multiple_of(state.frame, 15)) state.base_colour = state.base_colour + state.colour_step;
}

// Nothing remembers the logo: it is drawn again, whole, in every frame.
void draw_word_mark() {
    for (const Primitive& p : primitives) {
        Screen::draw(p.x1, p.y1, p.x2, p.y2, colour_of(p), p.shape);
    }
}

// After 240 has been drawn for one frame, the cycle starts again at 32.
void wrap_colour() {
    if (state.base_colour == 240) state.base_colour = 32;
}

}  // namespace advert
