// The main program: start-up, the frame loop, the pause and the exit screen.
#include "advert/advert.hpp"
#include "services/services.hpp"

namespace advert {

State state;

void reset_state() { state = State{}; }

void start_up() {
    Screen::clear();  // the text screen the program was started from
    Screen::set_mode(Screen::ScreenMode::Graphics320x200);
    Random::seed(static_cast<double>(Clock::seconds_since_midnight()));
    state.star_count = 75;
    const auto elements = static_cast<std::size_t>(services::to_int(state.star_count)) + 1;
    state.star_y.assign(elements, 0);
    state.star_x.assign(elements, 0);
    state.fast_speed = 3;
    state.medium_speed = 2;
    state.slow_speed = 1;
    state.base_colour = 32;
    state.colour_step = 1;
    place_stars();
}

void run_frame() {
    // Single precision: from 16,777,216 on, adding 1 no longer changes the counter.
    state.frame = state.frame + 1;
    move_stars();
    advance_colour();
    draw_word_mark();
    update_ticker();
    wrap_colour();
}

// An empty counting loop on the stars' shared counter; it lasted as long as the machine took.
void pause() {
    for (state.star_index = 1; state.star_index <= pause_steps; state.star_index = state.star_index + 1) {
    }
}

void show_exit_screen() {
    Screen::set_mode(Screen::ScreenMode::Text);
    Screen::set_text_size(80, 25);
    Screen::move_cursor(1, 1);
    Screen::set_colour(3, 0);
    Screen::print(board_name_line, true);
    Screen::print("   " + board_phone, true);
    Screen::print("", true);
    Screen::print("", true);
    Screen::set_colour(7, 0);
}

void main_program() {
    start_up();
    do {
        run_frame();
    } while (Keyboard::poll().empty());
    pause();
    show_exit_screen();
}

}  // namespace advert
