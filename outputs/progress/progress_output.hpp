#pragma once
// A recording's progress, as media tools show it: while the advert is recorded and not shown in
// the terminal, one line on standard error (a terminal) says the frames so far, the advert's time
// they make and the file's size, written again a few times a second in place; at the end it is
// replaced by a one-line summary. A terminal that does not read holds none of it up (process/writer.hpp).
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "outputs/output.hpp"

namespace outputs {

struct Progress {
    long long frames = 0;
    double seconds = 0;     // of the advert: frames at the recording's rate
    long long bytes = -1;   // the file so far; -1 when not known (a stream)
};

// "frame 1234  0:17.63  1.2 MB": the progress line's words; the summary's, when `done`. The name is
// shown escaped (display::printable), so that none drives the terminal. With a `width` (the
// terminal's columns), the progress line fits in one row short of it: the name cut in its middle
// with "...", or, too narrow for any of it, the figures alone, cut at the row's end.
std::string progress_text(const std::string& name, const Progress& progress, bool done, int width = 0);

class ProgressOutput final : public Output {
public:
    // `out` is the terminal on standard error; `name` the recording's; `rate` its frames a second;
    // `bytes` tells the size of the file so far; `plain`: the terminal takes no escape sequence
    // (TERM=dumb), so a shorter line covers the last one's rest with spaces.
    ProgressOutput(std::FILE* out, std::string name, double rate, std::function<long long()> bytes, bool plain = false);
    std::string open() override { return {}; }
    Event present(const Picture& picture, KeyBuffer& keys) override;
    // The advert leaves the graphics screen: the line goes, so the exit screen has the terminal.
    void close(const Picture& last) override;
    // Writes the summary, the file finished (`final_bytes`, or -1 when not known).
    void finish(long long final_bytes);

private:
    void write(const std::string& line);
    // Writes what is owed, waiting for the terminal `ms` milliseconds at most: whether all went.
    bool send(int ms);
    void send_at_the_end();
    // What clears the rest of the row after a line of `length` characters.
    std::string erase_rest(std::size_t length);

    std::FILE* out_;
    std::string name_;
    double rate_;
    std::function<long long()> bytes_;
    long long frames_ = 0;
    bool shown_ = false;
    bool plain_;
    std::size_t last_length_ = 0;  // the last line's, for a plain terminal
    std::string owed_;  // what the terminal has not taken yet
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace outputs
