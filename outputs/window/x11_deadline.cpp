#include "outputs/window/x11_deadline.hpp"

#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "process/end_request.hpp"
#include "process/process.hpp"

namespace outputs::x11 {

using Clock = std::chrono::steady_clock;

struct Deadline::Watch {
    int connection = -1;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::optional<Clock::time_point> closing_since;
    std::jthread thread;

    // Looks for an end request every look_ms (a signal handler sets it, and cannot wake this
    // thread; a thread that woke every frame's worth would cost the program a share of a core for
    // nothing); once one is seen, or the output is closing (which wakes it), it sleeps until its
    // bound is up. Shuts the connection down at most once, and never after `stop`, so never a
    // descriptor that has been closed and taken by something else.
    static constexpr std::chrono::milliseconds look_ms{100};
    void run() {
        std::optional<Clock::time_point> end_seen;
        std::unique_lock lock(mutex);
        while (!stop) {
            auto until = Clock::now() + look_ms;
            if (end_seen) until = std::min(until, *end_seen + std::chrono::milliseconds(give_up_ms));
            if (closing_since) until = std::min(until, *closing_since + std::chrono::milliseconds(closing_ms));
            wake.wait_until(lock, until);
            if (stop) return;
            const auto now = Clock::now();
            if (!end_seen && process::end_requested()) end_seen = now;
            const bool late = (end_seen && now - *end_seen >= std::chrono::milliseconds(give_up_ms)) ||
                              (closing_since && now - *closing_since >= std::chrono::milliseconds(closing_ms));
            if (late) {
                ::shutdown(connection, SHUT_RDWR);
                return;
            }
        }
    }
};

Deadline::Deadline(Display* display) : watch_(std::make_unique<Watch>()) {
    watch_->connection = ConnectionNumber(display);
    // The end signals go to the threads that run the program, never to this one.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    watch_->thread = process::start_thread([w = watch_.get()] { w->run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

Deadline::~Deadline() {
    {
        const std::lock_guard lock(watch_->mutex);
        watch_->stop = true;
    }
    watch_->wake.notify_one();
    watch_->thread.join();
}

void Deadline::closing() {
    {
        const std::lock_guard lock(watch_->mutex);
        if (!watch_->closing_since) watch_->closing_since = Clock::now();
    }
    watch_->wake.notify_one();
}

}  // namespace outputs::x11
