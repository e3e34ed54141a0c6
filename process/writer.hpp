#pragma once
// The one writer for every place that writes where a reader may not read: the terminal (its
// frames, and the sequences that let it go and take it again), a recording written into a FIFO,
// a device or standard output, the progress line, the failure report and the last words on
// standard error. A reader that stops reading (a terminal stopped with Ctrl+S, a paused SSH
// link, a pipe nobody drains) holds a write up only as long as the write's policy says, and never
// keeps the program from ending when the policy lets the end request give it up.
//
// write_bounded, make_non_blocking and put_back_flags are safe in a signal handler (no
// allocation, no stdio); open_terminal_of, WriteThrough and write_to_reader are not.
#include <cstddef>

namespace process {

// How long a write may wait for its reader, and what gives it up. Every bound is in
// milliseconds, -1 for none. The bounds count only while the reader takes nothing: a reader
// that takes bytes is given more at once.
struct WritePolicy {
    int within_ms = -1;          // in all; 0 writes what the reader takes now
    int idle_ms = -1;            // with nothing taken
    std::size_t slice = 0;       // the most one write() hands over, 0 for all that is left: a
                                 // pipe's atomic size (PIPE_BUF) where the descriptor blocks, so
                                 // that a write after poll found room never waits
    bool end_gives_up = false;   // an end request (process/end_request.hpp) gives the write up:
                                 // idle_ms counts only from the request on (before it the reader
                                 // may be as slow as it likes), and without idle_ms it gives up
                                 // at once
    bool non_blocking = false;   // the descriptor is non-blocking: written at once, and polled
                                 // for room only when it has none (a terminal's frame is then
                                 // one write)
};

// What a write did: the bytes the reader took, and the error of a write that failed (0 when
// they all went, or when a bound gave the rest up).
struct Written {
    std::size_t bytes = 0;
    int error = 0;
    bool all = false;
};

// Writes `size` bytes into `fd` as its reader takes them, polling for room before each write
// (after a write that found none, on a non-blocking descriptor), under `policy`. errno is as it
// was.
Written write_bounded(int fd, const char* bytes, std::size_t size, const WritePolicy& policy);

// A non-blocking descriptor of its own on the terminal behind `fd`: by the terminal's name, else
// (a container without /dev/pts, where the name cannot be found) through /proc's link to it; -1
// when neither opens it.
int open_terminal_of(int fd);

// The last resort for a terminal that cannot be opened again: `fd` itself made non-blocking.
// Returns the flags to put back with put_back_flags, or -1 when there is nothing to put back.
int make_non_blocking(int fd);
void put_back_flags(int fd, int flags);

// The way to write into whatever `fd` is without the shell's descriptors changing: a terminal
// through a non-blocking descriptor of its own (or `fd` made non-blocking for the while, when the
// terminal cannot be opened again); a pipe or FIFO through one of its own too, when it can be
// opened again; anything else through `fd` as it is, a pipe's atomic slice at a time.
class WriteThrough {
public:
    explicit WriteThrough(int fd);
    ~WriteThrough();
    WriteThrough(const WriteThrough&) = delete;
    WriteThrough& operator=(const WriteThrough&) = delete;

    Written write(const char* bytes, std::size_t size, const WritePolicy& policy) const;

private:
    int fd_ = -1;
    bool own_ = false;
    int flags_ = -1;         // `fd_`'s own, put back when it was made non-blocking for the while
    bool blocking_ = false;  // written a slice at a time
};

// Writes once through a WriteThrough of its own.
Written write_to_reader(int fd, const char* bytes, std::size_t size, const WritePolicy& policy);

// A message on standard error (the failure report, the last words): a second at most for the
// reader to take it; once the program has been asked to end, only what it takes at once.
inline constexpr WritePolicy for_a_message{.within_ms = 1000, .end_gives_up = true};

}  // namespace process
