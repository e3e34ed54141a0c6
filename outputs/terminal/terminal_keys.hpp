#pragma once
// The terminal as a keyboard only, when the advert is not shown there (--display none, recording):
// a key pressed in the terminal ends the advert as any key does, as q ends a media tool's
// recording. The terminal stops echoing and waiting for lines while the advert runs and is put back
// after, on every way of ending (signals too); keys typed after the one that ended it stay for the
// shell, and Ctrl+C stays a signal. The failure report's wait for a key takes the terminal the
// same way.
#include <functional>

#include "outputs/output.hpp"

namespace outputs {

class TerminalKeys final : public Output {
public:
    // With `wanted`: only when it says so once the outputs before this one are open (the one that
    // shows takes its keys from the terminal).
    explicit TerminalKeys(std::function<bool()> wanted = {}) : wanted_(std::move(wanted)) {}
    // Does nothing when standard input is not a terminal, or not the terminal's foreground (a
    // program started in the background would be stopped for changing the terminal's mode).
    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    bool input_waiting() override;
    void close(const Picture& last) override;
    ~TerminalKeys() override;

private:
    std::function<bool()> wanted_;
    bool taken_ = false;
    bool key_read_ = false;
};

// Waits for one key on the terminal on standard input, in the same mode, and puts the terminal
// back; keys typed before are dropped first. Looks at `stop` at least every 50 ms and gives up
// once it says so. Returns false at once when standard input is no terminal in the foreground.
bool wait_for_terminal_key(const std::function<bool()>& stop);

}  // namespace outputs
