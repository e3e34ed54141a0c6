#include "outputs/terminal/terminal_output.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include "outputs/fit.hpp"
#include "outputs/terminal/images.hpp"
#include "outputs/terminal/keys.hpp"

namespace outputs {
namespace {

// What puts the terminal back, and what takes it again, kept where a signal handler can reach it.
termios saved_mode{};
termios raw_mode{};
volatile std::sig_atomic_t mode_saved = 0;
volatile std::sig_atomic_t resized = 0;
constexpr char restore_sequence[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char take_sequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";

void restore_terminal_now() {
    if (!mode_saved) return;
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, restore_sequence, sizeof restore_sequence - 1);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);  // TCSANOW: typed keys stay for the shell
    mode_saved = 0;
}

extern "C" void on_resize(int) { resized = 1; }

// Suspended from outside (kill -TSTP): the terminal goes back to the shell while stopped, and is
// taken again, with the picture drawn anew, when the program continues.
extern "C" void on_suspend(int) {
    if (!mode_saved) return;
    const int saved_errno = errno;
    restore_terminal_now();
    std::signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // a handler runs with its own signal blocked
    std::raise(SIGTSTP);                       // stops here until SIGCONT
    struct sigaction again {};
    sigemptyset(&again.sa_mask);
    again.sa_handler = on_suspend;
    sigaction(SIGTSTP, &again, nullptr);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
    mode_saved = 1;
    [[maybe_unused]] const auto n = ::write(STDOUT_FILENO, take_sequence, sizeof take_sequence - 1);
    resized = 1;  // lay out and draw everything again
    errno = saved_errno;
}

// A crash must not leave the terminal raw and on the alternate screen.
extern "C" void on_fatal_signal(int signal) {
    restore_terminal_now();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void install_terminal_signals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = on_resize;
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = on_suspend;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = on_fatal_signal;
    action.sa_flags = 0;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &action, nullptr);
}

void uninstall_terminal_signals() {
    for (int s : {SIGWINCH, SIGTSTP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(s, SIG_DFL);
}

// Whether standard input and output are a terminal this output can use.
bool terminal_attached() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

bool truecolour_terminal() {
    const char* c = std::getenv("COLORTERM");
    return c && (!std::strcmp(c, "truecolor") || !std::strcmp(c, "24bit"));
}

}  // namespace

TerminalAnswers parse_terminal_answers(const std::string& bytes) {
    TerminalAnswers a;
    std::size_t i = 0;
    while (i < bytes.size()) {
        // The kitty graphics answer: ESC _ G i=31 ; OK ESC \ (or an error text).
        if (bytes.compare(i, 3, "\x1b_G") == 0) {
            const auto end = bytes.find("\x1b\\", i);
            if (end != std::string::npos) {
                const std::string body = bytes.substr(i + 3, end - i - 3);
                if (body.find("i=31") != std::string::npos && body.find(";OK") != std::string::npos) a.kitty = true;
                i = end + 2;
                continue;
            }
        }
        // The primary device attributes: ESC [ ? n ; n ... c
        if (bytes.compare(i, 3, "\x1b[?") == 0) {
            std::size_t j = i + 3;
            while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
            if (j < bytes.size() && bytes[j] == 'c') {
                std::string params = ";";
                params.append(bytes, i + 3, j - i - 3) += ';';
                a.sixel = a.sixel || params.find(";4;") != std::string::npos;
                a.answered = true;
                i = j + 1;
                continue;
            }
        }
        a.typed += bytes[i++];
    }
    return a;
}

TerminalGraphics choose_terminal_graphics(TerminalGraphics wanted, const TerminalAnswers& a) {
    if (wanted != TerminalGraphics::Auto) return wanted;
    if (a.kitty) return TerminalGraphics::Kitty;
    if (a.sixel) return TerminalGraphics::Sixel;
    return TerminalGraphics::Blocks;
}

TerminalOutput::TerminalOutput(TerminalGraphics graphics) : wanted_(graphics) {}

TerminalOutput::~TerminalOutput() {
    if (open_) close(display::StillPicture{}.view());
}

void TerminalOutput::send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;  // the terminal is gone (a hang-up): nothing more to show
        }
    }
}

int TerminalOutput::read_byte(int timeout_ms) {
    if (!typed_.empty()) {
        const int b = typed_.front();
        typed_.pop_front();
        return b;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, timeout_ms) <= 0 || !(in.revents & POLLIN)) return -1;
    unsigned char b = 0;
    return ::read(STDIN_FILENO, &b, 1) == 1 ? b : -1;
}

std::string TerminalOutput::open() {
    if (!terminal_attached()) {
        return "no terminal is attached (standard input or output is not a terminal): run it in a terminal, "
               "or use --display none";
    }
    if (::tcgetattr(STDIN_FILENO, &saved_mode) != 0) return "cannot use the terminal: " + std::string(std::strerror(errno));
    raw_mode = saved_mode;
    // Raw: no echo, no line editing, no signals from keys (Ctrl+C is the key 3), no flow control.
    raw_mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT));
    raw_mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw_mode.c_cc[VMIN] = 0;
    raw_mode.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode) != 0) {
        return "cannot use the terminal: " + std::string(std::strerror(errno));
    }
    mode_saved = 1;
    open_ = true;
    install_terminal_signals();
    send(take_sequence);

    // Ask the terminal what it can show: the kitty graphics query, then the primary device
    // attributes, which every terminal answers, last. Wait for that answer, 200 ms at most.
    TerminalAnswers answers;
    if (wanted_ == TerminalGraphics::Auto) {
        send("\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
        std::string replies;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const int b = read_byte(static_cast<int>(left.count()));
            if (b < 0) break;
            replies += static_cast<char>(b);
            if (parse_terminal_answers(replies).answered) break;
        }
        answers = parse_terminal_answers(replies);
        for (char c : answers.typed) typed_.push_back(static_cast<unsigned char>(c));
    }
    in_use_ = choose_terminal_graphics(wanted_, answers);
    depth_ = truecolour_terminal() ? ColourDepth::TrueColour : ColourDepth::Palette256;
    lay_out();
    return {};
}

void TerminalOutput::lay_out() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) size.ws_col = 80, size.ws_row = 24;
    send("\x1b[0m\x1b[2J");
    sent_.reset();
    BlockLayout layout;
    if (!layout_blocks(size.ws_col, size.ws_row, layout)) layout = {20, 16, 12, 6, 1, 1};
    blocks_ = std::make_unique<BlockRenderer>(layout, depth_);
    // Pixel pictures: the largest 4:3 area that fits, in cells and, for sixel, in pixels.
    const double cell_w = size.ws_xpixel ? static_cast<double>(size.ws_xpixel) / size.ws_col : 8.0;
    const double cell_h = size.ws_ypixel ? static_cast<double>(size.ws_ypixel) / size.ws_row : 16.0;
    const Area fit = fit_4_3(static_cast<int>(size.ws_col * cell_w), static_cast<int>(size.ws_row * cell_h));
    image_width_ = std::max(32, fit.width);
    image_height_ = std::max(24, fit.height);
    image_columns_ = std::max(1, std::min<int>(size.ws_col, static_cast<int>(image_width_ / cell_w)));
    image_rows_ = std::max(1, std::min<int>(size.ws_row, static_cast<int>(image_height_ / cell_h)));
    image_left_ = (size.ws_col - image_columns_) / 2 + 1;
    image_top_ = (size.ws_row - image_rows_) / 2 + 1;
    if (in_use_ == TerminalGraphics::Sixel) {
        // Sixel images cannot be scaled by the terminal: keep them inside the rows they start in.
        image_height_ = std::min(image_height_, static_cast<int>((size.ws_row - image_top_) * cell_h));
        image_height_ -= image_height_ % 6;
        image_width_ = std::min(image_width_, image_height_ * 4 / 3);
    }
}

Event TerminalOutput::present(const Picture& frame, KeyBuffer& keys) {
    if (!open_) return Event::None;
    if (resized) {
        resized = 0;
        lay_out();
    }
    if (in_use_ == TerminalGraphics::Blocks) {
        send(blocks_->render(frame));
    } else {
        // Pixel pictures: a new one only when the frame changed, and at most 30 a second.
        const auto now = std::chrono::steady_clock::now();
        const bool changed = !sent_ || sent_->pixels != frame.pixels() || sent_->palette != frame.palette();
        if (changed && now - last_image_ >= std::chrono::milliseconds(33)) {
            const std::string at = "\x1b[" + std::to_string(image_top_) + ";" + std::to_string(image_left_) + "H";
            send(at + (in_use_ == TerminalGraphics::Kitty ? kitty_image(frame, image_columns_, image_rows_)
                                                          : sixel_image(frame, image_width_, image_height_)));
            sent_.emplace(frame);
            last_image_ = now;
        }
    }
    // The terminal keeps unread keys: take one only when the advert has none waiting.
    if (keys.empty()) {
        if (auto key = read_terminal_key([this](int timeout) { return read_byte(timeout); })) keys.push(*key);
    }
    return Event::None;
}

void TerminalOutput::close(const Picture&) {
    if (!open_) return;
    open_ = false;
    if (in_use_ == TerminalGraphics::Kitty) send(kitty_delete());
    restore_terminal_now();
    uninstall_terminal_signals();
    blocks_.reset();
}

bool wait_for_terminal_key(const std::function<bool()>& stop) {
    if (!::isatty(STDIN_FILENO)) return false;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return false;
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    ::tcflush(STDIN_FILENO, TCIFLUSH);  // the report empties the keyboard buffer
    pollfd in{STDIN_FILENO, POLLIN, 0};
    while (!stop()) {
        if (::poll(&in, 1, 50) > 0) {
            char byte;
            [[maybe_unused]] const auto n = ::read(STDIN_FILENO, &byte, 1);
            break;
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return true;
}

}  // namespace outputs
