#pragma once
// The machine that runs the services: which outputs show the display, how fast frames go, the
// end of each frame, and the keys and clock readings that options put in place of the user's.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "display/display.hpp"
#include "machine/pacer.hpp"
#include "outputs/output.hpp"
#include "keyboard/key_buffer.hpp"

namespace machine {

struct Settings {
    // The output that shows graphics and takes keys, then those that only watch (recorders,
    // screenshots, the text console).
    outputs::Output* shows = nullptr;
    std::vector<outputs::Output*> watchers;
    // Frames per second that the end of a frame holds the loop to; 0 runs unpaced.
    double frames_per_second = display::refresh_rate;
    // When set, a key is pressed after this frame has been shown.
    std::optional<long long> key_after_frame;
    // When set, the time of day the clock reports.
    std::optional<float> fixed_clock;
    // How the machine sleeps between frames: the thread sleeps, or a web page hands the browser
    // its turn.
    Pacer::Sleep sleep = Pacer::sleep_thread;
};

// Puts settings in force and empties the display model, the keyboard buffer and the frame count:
// the state of a machine that has just booted.
void boot(Settings settings);

keyboard::KeyBuffer& keyboard_buffer();

// The number of frames shown since the machine booted.
long long frames_shown();

// The one end request (process/end_request.hpp), which a signal sets too, and every wait reads (a
// recording's writer gives up a reader that stopped reading). Safe to call from a signal
// handler: the next frame's end finds a key, as if one had been pressed.
void request_end();

// For the services. The display enters the graphics mode: false when an output cannot show it.
// Outputs opened before the one that failed are closed again.
bool open_outputs();
// Why the outputs did not open, in one line for the user (empty when they did): the program's
// entry point says it before the failure report.
const std::string& why_outputs_did_not_open();
// The display leaves the graphics mode; does nothing when no output is open.
void close_outputs();
bool outputs_open();

// The end of a frame (Keyboard::poll): waits until the frame is due, shows it on every output and
// puts the keys they received, a scripted key or an end request into the keyboard buffer.
void end_frame();

// The text screen has changed: the outputs that show text show it.
void show_text_screen();

// The reading that replaces the time of day, if any.
std::optional<float> fixed_clock_reading();

// For the failure report: waits for a key on an open output; false when there is none. An end
// request (a signal) ends the wait.
bool wait_for_key_on_output();

// Whether an end was requested (a signal, a closed window, a terminal that hung up).
bool end_requested();

// Sleeps for `duration` as the machine sleeps between frames (a web page hands the browser its
// turns meanwhile), ending at once for an end request.
void pause(std::chrono::milliseconds duration);

}  // namespace machine
