#pragma once
// A freshly booted machine for each test: a blank display model, an empty keyboard buffer, an
// invisible output, no pacing and a fixed time of day.
#include <gtest/gtest.h>

#include "advert/advert.hpp"
#include "headless.hpp"
#include "machine/machine.hpp"
#include "display/display.hpp"
#include "services/services.hpp"

namespace starlit_test {

inline constexpr services::Number fixed_time = 45296.25f;  // 12:34:56.25

class Machine : public ::testing::Test {
protected:
    void SetUp() override { boot_headless(fixed_time); }
    void TearDown() override { machine::close_outputs(); }

    display::Display& display() { return display::current(); }

    void enter_graphics() { Screen::set_mode(Screen::ScreenMode::Graphics320x200); }
};

}  // namespace starlit_test
