// Standard input's terminal taken for keys, in a pseudo-terminal: the mode each use takes, the
// mode it had put back (by the owner, by the process's clean-ups, across a stop), keys not read
// left for the shell, and the one reader of its bytes with a terminal that hangs up.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "outputs/terminal/key_mode.hpp"
#include "process/process.hpp"

namespace {

// A pseudo-terminal as standard input while it lives; the test's own standard input is put back
// after, and the key mode given back if a failed check left it taken.
class TerminalAsInput {
public:
    TerminalAsInput() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const char* name = ::ptsname(master_);
        if (!name) return;
        slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0) return;
        saved_input_ = ::dup(STDIN_FILENO);
        ::dup2(slave_, STDIN_FILENO);
        ::tcgetattr(slave_, &first_);
    }
    ~TerminalAsInput() {
        if (outputs::key_mode_taken()) outputs::give_back_key_mode();
        if (saved_input_ >= 0) ::dup2(saved_input_, STDIN_FILENO), ::close(saved_input_);
        if (slave_ >= 0) ::close(slave_);
        hang_up();
    }
    bool ready() const { return saved_input_ >= 0; }
    void type(const std::string& bytes) { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void hang_up() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    termios mode() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return now;
    }
    // Whether the terminal is in the mode it had before the test.
    bool as_it_was() const {
        const termios now = mode();
        return now.c_iflag == first_.c_iflag && now.c_oflag == first_.c_oflag && now.c_cflag == first_.c_cflag &&
               now.c_lflag == first_.c_lflag && std::memcmp(now.c_cc, first_.c_cc, sizeof now.c_cc) == 0;
    }

private:
    int master_ = -1, slave_ = -1, saved_input_ = -1;
    termios first_{};
};

#define NEEDS_A_PSEUDO_TERMINAL(t) \
    if (!(t).ready()) GTEST_SKIP() << "no pseudo-terminal to be had"

constexpr tcflag_t raw_off_input = IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT;
constexpr tcflag_t raw_off_local = ICANON | ECHO | ISIG | IEXTEN;

TEST(KeyMode, EachUseTakesItsModeAndPutsBackTheOneTheTerminalHad) {
    const struct {
        const char* name;
        outputs::KeyMode mode;
        tcflag_t input_off, local_off, local_kept;
    } cases[] = {
        {"raw", outputs::KeyMode::Raw, raw_off_input, raw_off_local, 0},
        {"a key at a time", outputs::KeyMode::KeyAtATime, 0, ICANON | ECHO, ISIG | IEXTEN},  // Ctrl+C still signals
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAsInput terminal;
        NEEDS_A_PSEUDO_TERMINAL(terminal);
        const termios before = terminal.mode();
        ASSERT_EQ(outputs::take_key_mode(c.mode), "");
        EXPECT_TRUE(outputs::key_mode_taken());
        const termios taken = terminal.mode();
        EXPECT_EQ(taken.c_iflag & c.input_off, 0u);
        EXPECT_EQ(taken.c_iflag & ~c.input_off, before.c_iflag & ~c.input_off);
        EXPECT_EQ(taken.c_lflag & c.local_off, 0u);
        EXPECT_EQ(taken.c_lflag & c.local_kept, before.c_lflag & c.local_kept);
        EXPECT_EQ(taken.c_cc[VMIN], 0);
        EXPECT_EQ(taken.c_cc[VTIME], 0);
        // Taken already: a second use fails and changes nothing.
        EXPECT_NE(outputs::take_key_mode(outputs::KeyMode::KeyAtATime), "");
        EXPECT_EQ(terminal.mode().c_lflag, taken.c_lflag);
        outputs::give_back_key_mode();
        EXPECT_FALSE(outputs::key_mode_taken());
        EXPECT_TRUE(terminal.as_it_was());
    }
}

TEST(KeyMode, KeysNotReadStayForTheShell) {
    TerminalAsInput terminal;
    NEEDS_A_PSEUDO_TERMINAL(terminal);
    ASSERT_EQ(outputs::take_key_mode(outputs::KeyMode::KeyAtATime), "");
    terminal.type("xy\n");
    EXPECT_EQ(outputs::read_standard_input(1000), 'x');  // one byte, no more
    outputs::give_back_key_mode();
    ASSERT_TRUE(terminal.as_it_was());
    // Back in line mode, the rest is the shell's next line.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    ASSERT_EQ(::poll(&in, 1, 1000), 1);
    char rest[8] = {};
    EXPECT_EQ(std::string(rest, static_cast<std::size_t>(::read(STDIN_FILENO, rest, sizeof rest))), "y\n");
}

TEST(KeyMode, TheReaderTakesOneByteAtATimeAndTellsAHangUpFromInput) {
    TerminalAsInput terminal;
    NEEDS_A_PSEUDO_TERMINAL(terminal);
    ASSERT_EQ(outputs::take_key_mode(outputs::KeyMode::Raw), "");
    bool hung_up = false;
    EXPECT_FALSE(outputs::standard_input_waiting());
    EXPECT_EQ(outputs::read_standard_input(0, &hung_up), -1);  // nothing typed: none, at once
    terminal.type("a\x1b");
    pollfd in{STDIN_FILENO, POLLIN, 0};
    ASSERT_EQ(::poll(&in, 1, 1000), 1);
    EXPECT_TRUE(outputs::standard_input_waiting());
    EXPECT_EQ(outputs::read_standard_input(100, &hung_up), 'a');
    EXPECT_EQ(outputs::read_standard_input(100, &hung_up), 0x1b);
    EXPECT_EQ(outputs::read_standard_input(20, &hung_up), -1);
    EXPECT_FALSE(outputs::standard_input_waiting());
    EXPECT_FALSE(hung_up);
    // The terminal's other end goes away: no input, and the reader says it hung up.
    terminal.hang_up();
    EXPECT_FALSE(outputs::standard_input_waiting());
    EXPECT_EQ(outputs::read_standard_input(100, &hung_up), -1);
    EXPECT_TRUE(hung_up);
    EXPECT_EQ(outputs::read_standard_input(0), -1);  // without a place to say so, still no byte
    outputs::give_back_key_mode();
}

// In a child with the process's signal handler: what the owner's steps did, in order, and whether
// the terminal was in its own mode at each point.
int marks = -1;
void mark(char c) { [[maybe_unused]] auto n = ::write(marks, &c, 1); }
void let_go() { mark('g'); }
void take_again() { mark('t'); }

TEST(KeyMode, AStopAndEveryEndingLetTheTerminalGoThroughOneSlot) {
    TerminalAsInput terminal;
    NEEDS_A_PSEUDO_TERMINAL(terminal);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        marks = ends[1];
        ::alarm(10);  // never left hanging
        process::install_signals();
        if (!outputs::take_key_mode(outputs::KeyMode::Raw, {let_go, take_again}).empty()) ::_exit(2);
        std::raise(SIGTSTP);  // let go, stopped (unless nothing could start it again), taken again
        mark((terminal.mode().c_lflag & raw_off_local) == 0 ? 'r' : '-');
        process::clean_up();  // what every ending runs
        mark(terminal.as_it_was() ? 'o' : '-');
        outputs::give_back_key_mode();  // let go already: nothing more
        ::_exit(0);
    }
    ::close(ends[1]);
    int status = 0;
    ::waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        EXPECT_TRUE(terminal.as_it_was()) << "stopped, the terminal is the shell's";
        ::kill(child, SIGCONT);
        ::waitpid(child, &status, 0);
    }
    char got[16] = {};
    [[maybe_unused]] auto n = ::read(ends[0], got, sizeof got - 1);
    ::close(ends[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_STREQ(got, "gtrgo");
    EXPECT_TRUE(terminal.as_it_was());
}

}  // namespace
