// The starfield: 75 one-pixel stars in three layers moving left to right. A star that passes
// the right edge comes back near the left on a new random row, off the word mark's stroke rows.
#include "advert/advert.hpp"
#include "services/services.hpp"

namespace advert {
namespace {

using services::floor_of;
using services::floor_of_product;
using services::to_int;

Number random_row() { return static_cast<Number>(floor_of_product(Random::next(), 200)); }
Number random_column() { return static_cast<Number>(floor_of_product(Random::next(), 320)); }

}  // namespace

// The layer follows from the star's index alone: the first eighth fast, the second quarter
// medium, the rest (the stars between the two, and the second half) slow.
StarLayers star_layers() {
    return {static_cast<Number>(floor_of(state.star_count / 8)), static_cast<Number>(floor_of(state.star_count / 4)) + 1,
            static_cast<Number>(floor_of(state.star_count * 2 / 4))};
}

StarLayer star_layer(Number i, const StarLayers& bounds) {
    if (1 <= i && i <= bounds.fast_last) return StarLayer::Fast;
    if (bounds.medium_first <= i && i <= bounds.medium_last) return StarLayer::Medium;
    return StarLayer::Slow;
}

StarLayer star_layer(Number i) { return star_layer(i, star_layers()); }

Number star_speed(StarLayer layer) {
    switch (layer) {
        case StarLayer::Fast: return state.fast_speed;
        case StarLayer::Medium: return state.medium_speed;
        case StarLayer::Slow: break;
    }
    return state.slow_speed;
}

// White, light grey and dark grey in the default palette.
Number star_colour(StarLayer layer) {
    switch (layer) {
        case StarLayer::Fast: return 15;
        case StarLayer::Medium: return 7;
        case StarLayer::Slow: break;
    }
    return 8;
}

void place_stars() {
    for (state.star_index = 1; state.star_index <= state.star_count; state.star_index = state.star_index + 1) {
        const auto i = static_cast<std::size_t>(to_int(state.star_index));
        state.star_y[i] = random_row();
        state.star_x[i] = random_column();
    }
}

void move_stars() {
    // The star count does not change during the pass, and so neither do the layers' bounds.
    const StarLayers layers = star_layers();
    for (state.star_index = 1; state.star_index <= state.star_count; state.star_index = state.star_index + 1) {
        const auto i = static_cast<std::size_t>(to_int(state.star_index));
        const StarLayer layer = star_layer(state.star_index, layers);
        const Number s = star_speed(layer);
        const Number x = state.star_x[i], y = state.star_y[i];
        // Nothing remembers what was drawn: the star's last place is painted over with the background.
        Screen::draw(x - s, y, x - s, y, 0, Screen::Shape::Line);
        Screen::draw(x, y, x, y, star_colour(layer), Screen::Shape::Line);
        state.star_x[i] = x + s;
        if (state.star_x[i] > 325) {
            state.star_x[i] = state.star_x[i] - 320;
            state.star_y[i] = random_row();
            for (Number row : stroke_rows) {
                if (state.star_y[i] == row) {
                    state.star_y[i] = state.star_y[i] + 2;
                    break;  // the moved row is not tested again
                }
            }
        }
    }
}

}  // namespace advert
