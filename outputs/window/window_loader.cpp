#include "outputs/window/window_loader.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "display/cp437.hpp"
#include "outputs/module_loader.hpp"
#include "outputs/window/window_module.hpp"

namespace outputs {
namespace {

#define STARLIT_NAME_OF(x) #x
#define STARLIT_NAME(x) STARLIT_NAME_OF(x)

using Entry = const WindowModule* (*)();

// Stands in for an output the module could not make: its open() says why.
class Unavailable final : public Output {
public:
    explicit Unavailable(std::string why) : why_(std::move(why)) {}
    std::string open() override { return why_; }
    Event present(const Picture&, KeyBuffer&) override { return Event::None; }
    void close(const Picture&) override {}

private:
    std::string why_;
};

// The module's table, loaded once; `why` says what failed when it cannot be.
const WindowModule* module(std::string& why) {
    static const LoadedModule loaded =
        load_module({"starlit-window.so", "starlit_window_module_build", STARLIT_BUILD_IDENTITY,
                     STARLIT_NAME(STARLIT_WINDOW_ENTRY), "cannot open a window", "the window system", "window"});
    why = loaded.why;
    return loaded.entry ? reinterpret_cast<Entry>(loaded.entry)() : nullptr;
}

std::unique_ptr<Output> made(Output* output, const std::string& why) {
    if (output) return std::unique_ptr<Output>(output);
    return std::make_unique<Unavailable>(why.empty() ? "cannot open a window: out of memory" : why);
}

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Empty when a Wayland compositor takes a connection at WAYLAND_DISPLAY (a path, or a name in
// XDG_RUNTIME_DIR, as its library finds it), else why not.
std::string compositor_answers() {
    const std::string name = std::getenv("WAYLAND_DISPLAY");
    const std::string shown = display::printable(name);
    std::string path = name;
    if (name[0] != '/') {
        if (!set("XDG_RUNTIME_DIR")) return "XDG_RUNTIME_DIR, where WAYLAND_DISPLAY=" + shown + " would be, is not set";
        path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return "the Wayland socket's name is too long: " + display::printable(path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return std::string("cannot open a socket for the Wayland compositor (") + std::strerror(errno) + ")";
    // A compositor too busy to take it at once (its queue full) is still there.
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
                         errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return answers ? std::string() : "no Wayland compositor answers at WAYLAND_DISPLAY=" + shown;
}

// The child's answer: empty when the X server answers, else why not.
void answer_in_child(int out) {
    ::unsetenv("WAYLAND_DISPLAY");  // the compositor was asked already: this is X's answer
    std::string why;
    const WindowModule* table = module(why);
    if (table && table->reachable(&why)) why.clear();
    else if (why.empty()) why = "no display is reachable";
    const std::string answer = "." + why;
    [[maybe_unused]] const auto n = ::write(out, answer.data(), answer.size());
}

// What the child answered within `bound`; nothing when it did not.
std::string read_answer(int in, pid_t child, std::chrono::milliseconds bound) {
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{in, POLLIN, 0};
        const int got = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        char part[512];
        const ssize_t n = ::read(in, part, sizeof part);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return answer;
        answer.append(part, static_cast<std::size_t>(n));
    }
    ::kill(-child, SIGKILL);  // the child and the X client it started, in a group of their own
    return {};
}

// Empty when an X server answers at DISPLAY, else why not (the window's own words).
std::string x_server_answers() {
    int ends[2] = {-1, -1};
    const pid_t child = ::pipe2(ends, O_CLOEXEC) == 0 ? ::fork() : -1;
    if (child < 0) {
        if (ends[0] >= 0) ::close(ends[0]), ::close(ends[1]);
        // No process to spare: asked here, with the module mapped for it.
        std::string why;
        const WindowModule* table = module(why);
        return table && table->reachable(&why) ? std::string() : why;
    }
    if (child == 0) {
        ::setpgid(0, 0);
        ::close(ends[0]);
        answer_in_child(ends[1]);
        ::_exit(0);
    }
    ::setpgid(child, child);
    ::close(ends[1]);
    // The child's own question is bounded (x11::answer_ms); this bounds the child as a whole.
    const std::string answer = read_answer(ends[0], child, std::chrono::milliseconds(2000));
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(ends[0]);
    if (answer.empty()) return "no display is reachable (the check that an X server answers did not end)";
    return answer.substr(1);
}

}  // namespace

std::unique_ptr<Output> load_window_output(const WindowOptions& options) {
    std::string why;
    const WindowModule* table = module(why);
    return made(table ? table->window(options) : nullptr, why);
}

std::unique_ptr<Output> load_screensaver_output(const SaverWindow& window) {
    std::string why;
    const WindowModule* table = module(why);
    return made(table ? table->screensaver(window) : nullptr, why);
}

bool display_reachable(std::string* why_not) {
    std::string why;
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        why = "no display is reachable (DISPLAY and WAYLAND_DISPLAY are not set)";
    } else if (set("WAYLAND_DISPLAY") && (why = compositor_answers()).empty()) {
        return true;
    } else if (!set("DISPLAY")) {
        why = "no display is reachable (" + why + ")";
    } else if ((why = x_server_answers()).empty()) {
        return true;
    }
    if (why_not) *why_not = why;
    return false;
}

}  // namespace outputs
