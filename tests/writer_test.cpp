// The one writer into a reader that may not read (process/writer.hpp): each policy gives up when it
// says and only then; the one end request, made by an output through the machine, reaches a
// recording written into a FIFO nobody reads; the failure report, the progress line and the last
// words do not hang on a standard error that takes nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "display/picture.hpp"
#include "keyboard/key_buffer.hpp"
#include "machine/machine.hpp"
#include "outputs/files/atomic_file.hpp"
#include "outputs/progress/progress_output.hpp"
#include "process/end_request.hpp"
#include "process/process.hpp"
#include "process/writer.hpp"
#include "services/failure.hpp"

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Fills the pipe's writing end until it takes no more, and leaves it blocking or not.
void fill(int fd, bool blocking) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::string block(65536, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// Reads everything from `fd` from `after_ms` on, until `stop` is set and nothing more comes.
std::thread drain(int fd, long after_ms, const std::atomic<bool>& stop, std::string* got = nullptr) {
    return std::thread([fd, after_ms, &stop, got] {
        const auto start = Clock::now();
        while (!stop && ms_since(start) < after_ms) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        char buffer[65536];
        for (;;) {
            pollfd in{fd, POLLIN, 0};
            if (::poll(&in, 1, 20) > 0) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0 && got) got->append(buffer, static_cast<std::size_t>(n));
                if (n > 0) continue;
            }
            if (stop) return;
        }
    });
}

// Makes the end request `after_ms` from now, through `request`, unless `cancel` is set first.
std::thread request_end_after(long after_ms, void (*request)(), const std::atomic<bool>& cancel) {
    return std::thread([after_ms, request, &cancel] {
        const auto start = Clock::now();
        while (!cancel && ms_since(start) < after_ms) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!cancel) request();
    });
}

}  // namespace

TEST(Writer, EachPolicyGivesUpWhenItSaysAndOnlyThen) {
    enum class Reader { Stopped, Gone, Takes };
    struct Case {
        const char* name;
        process::WritePolicy policy;
        Reader reader;
        bool blocking;    // the writing end blocks (then the policy hands over a slice at a time)
        long end_after;   // ms until the end is requested, -1 never
        bool all;
        int error;
        long at_least_ms, below_ms;
    };
    const Case cases[] = {
        {"what it takes now", {.within_ms = 0}, Reader::Stopped, false, -1, false, 0, 0, 200},
        {"within 150 ms in all", {.within_ms = 150}, Reader::Stopped, false, -1, false, 0, 150, 1500},
        {"150 ms with nothing taken", {.idle_ms = 150}, Reader::Stopped, false, -1, false, 0, 150, 1500},
        {"an end request gives it up", {.end_gives_up = true}, Reader::Stopped, false, 200, false, 0, 200, 1500},
        {"an end request, then 200 ms with nothing taken", {.idle_ms = 200, .slice = PIPE_BUF, .end_gives_up = true},
         Reader::Stopped, true, 200, false, 0, 400, 2000},
        {"nothing taken counts only once an end is requested", {.within_ms = 400, .idle_ms = 100, .end_gives_up = true},
         Reader::Stopped, false, -1, false, 0, 400, 2000},
        {"a reader that went away", {.within_ms = 1000}, Reader::Gone, false, -1, false, EPIPE, 0, 500},
        {"a reader that takes it all, a slice at a time", {.slice = PIPE_BUF, .end_gives_up = true}, Reader::Takes, true, -1,
         true, 0, 0, 5000},
        // Written first, looked at only once full: the same bounds hold.
        {"non-blocking: what it takes now", {.within_ms = 0, .non_blocking = true}, Reader::Stopped, false, -1, false, 0, 0,
         200},
        {"non-blocking: within 150 ms in all", {.within_ms = 150, .non_blocking = true}, Reader::Stopped, false, -1, false, 0,
         150, 1500},
        {"non-blocking: an end request gives it up", {.end_gives_up = true, .non_blocking = true}, Reader::Stopped, false, 200,
         false, 0, 200, 1500},
        {"non-blocking: a reader that went away", {.within_ms = 1000, .non_blocking = true}, Reader::Gone, false, -1, false,
         EPIPE, 0, 500},
        {"non-blocking: a reader that takes it all", {.within_ms = 5000, .non_blocking = true}, Reader::Takes, false, -1, true,
         0, 0, 5000},
    };
    // A reader that went away sends SIGPIPE, which the program ignores.
    const auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
    const std::string lots(1 << 20, 'x');
    for (const Case& c : cases) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        fill(ends[1], c.blocking);
        if (c.reader == Reader::Gone) ::close(ends[0]);
        std::atomic<bool> stop{false};
        // A reader that never reads is drained after five seconds, so that a writer that does not
        // give up fails the test rather than hanging it.
        std::thread reader;
        if (c.reader != Reader::Gone) reader = drain(ends[0], c.reader == Reader::Takes ? 0 : 5000, stop);
        std::thread ender = request_end_after(c.end_after < 0 ? 1 << 30 : c.end_after, process::request_end, stop);
        const auto start = Clock::now();
        const process::Written w = process::write_bounded(ends[1], lots.data(), lots.size(), c.policy);
        const long took = ms_since(start);
        stop = true;
        ender.join();
        if (reader.joinable()) reader.join();
        process::forget_end_request();
        EXPECT_EQ(w.all, c.all) << c.name;
        EXPECT_EQ(w.all, w.bytes == lots.size()) << c.name;
        EXPECT_EQ(w.error, c.error) << c.name;
        EXPECT_GE(took, c.at_least_ms) << c.name;
        EXPECT_LT(took, c.below_ms) << c.name;
        if (c.reader != Reader::Gone) ::close(ends[0]);
        ::close(ends[1]);
    }
    std::signal(SIGPIPE, old_pipe);
}

// A window closed or a terminal that hung up asks the machine to end; that one end request is what
// the recording's writer reads, so a FIFO whose reader stopped reading is given up then, and not
// before.
TEST(Writer, AnOutputsEndRequestGivesUpAFileIntoAReaderThatStoppedReading) {
    struct Case {
        const char* name;
        long end_after;    // ms until the machine is asked to end, -1 never
        long drain_after;  // ms until the reader reads again
        bool written;
        long at_least_ms;
    };
    const Case cases[] = {
        // Given up half a second after the request, long before the reader would read again.
        {"the machine asked to end", 200, 5000, false, 700},
        // Without one, a slow reader is waited for, however slow.
        {"no end request", -1, 1000, true, 1000},
    };
    char dir[] = "/tmp/starlit-writer-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/stalled.gif";
    const std::string lots(1 << 20, 'x');
    for (const Case& c : cases) {
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int reader_end = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader_end, 0);
        {
            outputs::AtomicFile file(fifo);
            ASSERT_TRUE(file.ok()) << c.name << ": " << file.error();
            ASSERT_TRUE(file.in_place()) << c.name;
            std::atomic<bool> stop{false};
            std::thread reader = drain(reader_end, c.drain_after, stop);
            std::thread ender = request_end_after(c.end_after < 0 ? 1 << 30 : c.end_after, machine::request_end, stop);
            const auto start = Clock::now();
            const bool written = file.write(lots.data(), lots.size());
            const long took = ms_since(start);
            stop = true;
            ender.join();
            reader.join();
            EXPECT_EQ(written, c.written) << c.name;
            EXPECT_GE(took, c.at_least_ms) << c.name;
            if (!c.written) {
                EXPECT_NE(file.write_error().find("nothing reads from it any more"), std::string::npos) << c.name;
            }
        }
        process::forget_end_request();
        ::close(reader_end);
        ::unlink(fifo.c_str());
    }
    ::rmdir(dir);
}

// Standard error that takes nothing: a pipe full and never read, a terminal stopped with Ctrl+S.
// In a child each, the failure report, a recording's progress line and summary and the last words
// (an exception nothing caught: status 1) are all written, or given up, well within the bound;
// standard error that is read gets them whole.
TEST(Writer, TheReportTheProgressLineAndTheLastWordsDoNotHangOnAStandardErrorThatTakesNothing) {
    enum class Err { FullPipe, StoppedTerminal, ReadPipe };
    struct Case {
        const char* name;
        Err err;
    };
    const Case cases[] = {
        {"a full pipe nobody reads", Err::FullPipe},
        {"a terminal stopped with Ctrl+S", Err::StoppedTerminal},
        {"a pipe that is read", Err::ReadPipe},
    };
    struct Child {
        const Case* c;
        pid_t pid = -1;
        int keep = -1;     // the end of standard error the test holds: never read, or read
        int status = -1;   // as waitpid says, once ended
        std::string got;
    };
    std::vector<Child> children;
    for (const Case& c : cases) {
        Child child{&c, -1, -1, -1, {}};
        int err = -1;
        if (c.err == Err::StoppedTerminal) {
            int terminal = -1;
            if (::openpty(&child.keep, &terminal, nullptr, nullptr, nullptr) != 0) {
                std::printf("%s: skipped, no pseudo-terminal\n", c.name);
                continue;
            }
            termios mode{};
            ::tcgetattr(terminal, &mode);
            ::cfmakeraw(&mode);
            ::tcsetattr(terminal, TCSANOW, &mode);
            ASSERT_EQ(::tcflow(terminal, TCOOFF), 0) << c.name;  // what Ctrl+S does
            err = terminal;
        } else {
            int ends[2];
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            if (c.err == Err::FullPipe) fill(ends[1], true);
            child.keep = ends[0];
            err = ends[1];
        }
        std::fflush(stdout);
        std::fflush(stderr);
        child.pid = ::fork();
        ASSERT_GE(child.pid, 0);
        if (child.pid == 0) {
            ::dup2(err, STDERR_FILENO);
            ::alarm(30);  // a child that hangs for all that is ended, whatever the test does
            services::report_failure(services::Failure(services::Site::MoveCursorRow, "Illegal function call"), {});
            outputs::ProgressOutput progress(stderr, "advert.gif", 70, [] { return 1000LL; });
            display::Pixels pixels{};
            display::Palette8 palette{};
            keyboard::KeyBuffer keys;
            for (int i = 0; i < 3; ++i) progress.present(display::Picture(pixels, palette), keys);
            progress.close(display::Picture(pixels, palette));
            progress.finish(2000);
            process::end_for(std::make_exception_ptr(std::runtime_error("the last words")));
        }
        ::close(err);
        children.push_back(std::move(child));
    }
    // Every child ends within ten seconds (the bounds add up to a few); what is read is kept.
    const auto start = Clock::now();
    for (bool waiting = true; waiting && ms_since(start) < 10000;) {
        waiting = false;
        for (Child& child : children) {
            if (child.status != -1) continue;
            if (child.c->err == Err::ReadPipe) {
                char buffer[4096];
                pollfd in{child.keep, POLLIN, 0};
                while (::poll(&in, 1, 0) > 0) {
                    const ssize_t n = ::read(child.keep, buffer, sizeof buffer);
                    if (n <= 0) break;
                    child.got.append(buffer, static_cast<std::size_t>(n));
                }
            }
            int status = 0;
            if (::waitpid(child.pid, &status, WNOHANG) == child.pid) child.status = status;
            else waiting = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (Child& child : children) {
        if (child.status == -1) {
            ADD_FAILURE() << child.c->name << ": still writing after ten seconds";
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &child.status, 0);
        } else {
            EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 1) << child.c->name << ": ended by its last words";
        }
        if (child.c->err == Err::ReadPipe) {
            for (const char* expected : {"Illegal function call in module STARLITE at address 0006:0001\n\nHit any key to return to system\n",
                                         "\rRecording advert.gif: frame 1, 0:00.01, 1 KB\x1b[K", "\r\x1b[K",
                                         "\rRecorded advert.gif: 3 frames, 0:00.04 of the advert, 2 KB\x1b[K\n",
                                         "starlit-advert: the last words\n"}) {
                EXPECT_NE(child.got.find(expected), std::string::npos) << child.c->name << ": " << expected;
            }
        }
        ::close(child.keep);
    }
}
