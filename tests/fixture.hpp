#pragma once
// A freshly booted machine for each test: a blank display model, an empty keyboard buffer, an
// invisible presenter, no pacing and a fixed time of day.
#include <gtest/gtest.h>

#include "advert/advert.hpp"
#include "screen/platform.hpp"
#include "screen/services.hpp"
#include "screen/text_console.hpp"

namespace starlit_test {

inline constexpr screen::Number fixed_time = 45296.25f;  // 12:34:56.25

// A run that shows nothing and is not paced; the clock reads `fixed_time` unless told otherwise.
inline screen::PlatformSettings headless(screen::Presenter* presenter, screen::Number clock = fixed_time,
                                         std::vector<screen::Presenter*> watchers = {},
                                         std::optional<long long> key_after_frame = {}) {
    return screen::headless_settings(presenter, clock, std::move(watchers), key_after_frame);
}

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        screen::set_text_console(nullptr, {});
        screen::configure_platform(headless(&null_presenter));
        advert::reset_state();
    }
    void TearDown() override { screen::close_presenters(); }

    screen::Display& display() { return screen::display(); }

    void enter_graphics() { Screen::set_mode(screen::ScreenMode::Graphics320x200); }

    screen::NullPresenter null_presenter;
};

}  // namespace starlit_test
