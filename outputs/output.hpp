#pragma once
// An output shows the display somewhere (a window, a terminal, a file, a web page, nowhere) and
// adds the keys it receives to the keyboard buffer it is handed. It reads only the picture of
// each frame and, for the text screen, the text cells; it never calls back into the machine.
#include <functional>
#include <string>

#include "display/display.hpp"
#include "keyboard/key_buffer.hpp"
#include "display/picture.hpp"

namespace outputs {

using keyboard::KeyBuffer;
using display::Picture;
using display::TextScreen;

// What an output reports back from a frame.
enum class Event {
    None,
    Closed,  // the user closed it (a window's close button): ends the animation as a key does
};

class Output {
public:
    virtual ~Output() = default;

    // Called when the display switches to the graphics mode. Returns the empty string when the
    // output can show it, else one line saying why not and what to do instead.
    virtual std::string open() = 0;

    // Called once a frame, from Keyboard::poll, when the advert has finished drawing it: show the
    // picture and add the keys received since the last call to `keys`.
    virtual Event present(const Picture& picture, KeyBuffer& keys) = 0;

    // Called when the display leaves the graphics mode (or the program ends while in it), with the
    // picture as the display last held it.
    virtual void close(const Picture& last) = 0;

    // Called when the text screen has changed (cleared, and at the program's end): an output that
    // shows the text screen shows it now.
    virtual void show_text(const TextScreen&) {}

    // Whether input (a key, a closed window) waits that the next present() would take: the pacer
    // looks between frames, so that a key ends even the slowest frame at once. Called often; it
    // must not wait.
    virtual bool input_waiting() { return false; }

    // Whether the keys for what this output shows are typed at the terminal the program runs on:
    // the kiosk on the kernel's own display, whose keyboard is the console's. The program then
    // takes them from the terminal, as it does where nothing shows (--display none). Known once
    // open.
    virtual bool keys_from_terminal() const { return false; }

    // Called by the failure report while the output is open: waits for a key press and returns
    // true, or returns false at once when this output has no keyboard. It looks at `stop` at least
    // every 50 ms and gives up waiting, returning true, once it says so (a signal ended the program).
    virtual bool wait_for_key(const std::function<bool()>& stop) {
        (void)stop;
        return false;
    }
};

}  // namespace outputs
