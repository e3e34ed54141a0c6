#pragma once
// The advert's own program: program-wide state and the operations the main program calls in
// its fixed order. It knows only the services of services/services.hpp.
#include <span>
#include <string>
#include <vector>

#include "services/number.hpp"

namespace advert {
using services::Number;

// The board's telephone number, as the ticker and the exit screen show it.
// 555-01xx numbers are set aside for fiction.
inline const std::string board_phone = "(723) 555-0117";
inline const std::string board_name_line = "THE STARLIT COVE BBS";

inline constexpr Number pause_steps = 2500;

// The rows of the word mark's horizontal strokes, which a star re-entering at the left avoids.
inline constexpr Number stroke_rows[] = {10, 25, 17, 40, 47, 48, 55};

// The program's state: created at start-up (or zero from program load) and kept until it ends.
struct State {
    Number frame = 0;
    Number star_count = 0;
    std::vector<Number> star_y;  // indices 0 to star_count; 0 is never used
    std::vector<Number> star_x;
    Number fast_speed = 0, medium_speed = 0, slow_speed = 0;
    Number base_colour = 0;
    Number colour_step = 0;
    Number star_index = 0;
    std::string message;
    int messages_taken = 0;  // the read position of the message list
};

// The one program-wide state.
extern State state;

// Back to the state of a freshly loaded program (for tests that run the program more than once).
void reset_state();

// The main program: start-up, the frame loop until a key, the pause, the exit screen.
void main_program();

// Its phases, in order, for tests that step through them.
void start_up();
// A frame's work: count it, move the stars, step the colour, draw the word mark, the ticker,
// wrap the colour. The keyboard poll that ends the frame comes after it, in the loop.
void run_frame();
void pause();
void show_exit_screen();

// The starfield.
void place_stars();
void move_stars();
enum class StarLayer { Fast, Medium, Slow };
// The bounds of the layers, inclusive, from the star count: 9, 19 and 37 with 75 stars.
struct StarLayers {
    Number fast_last, medium_first, medium_last;
};
StarLayers star_layers();
StarLayer star_layer(Number star, const StarLayers& bounds);
StarLayer star_layer(Number star);  // by index: 1 to 9 fast, 19 to 37 medium, the rest slow
Number star_speed(StarLayer layer);  // pixels a frame: 3, 2, 1
Number star_colour(StarLayer layer);  // palette index: 15, 7, 8

// The word mark and its colour cycle.
void advance_colour();
void draw_word_mark();
void wrap_colour();

// The message ticker.
void update_ticker();
void centre_text(const Number& row, const std::string& text);
namespace MessageList {
std::span<const std::string> items();  // the 17 messages and the sentinel "STOP", in order
std::string take_next();               // the item at the read position; moves the position on
}  // namespace MessageList

}  // namespace advert
