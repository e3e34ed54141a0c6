#include "machine/pacer.hpp"

#include <thread>

namespace machine {

Pacer::Clock::time_point Pacer::due(Schedule s, double frames_per_second) {
    const std::chrono::duration<double> offset(static_cast<double>(s.frame) / frames_per_second);
    // Converting a duration the clock cannot hold would overflow: such a frame is due at its end.
    const std::chrono::duration<double> room = Clock::time_point::max() - s.start;
    if (!(offset < room)) return Clock::time_point::max();
    return s.start + std::chrono::duration_cast<Clock::duration>(offset);
}

Pacer::Schedule Pacer::next(Schedule current, double frames_per_second, Clock::time_point now) {
    if (now - due(current, frames_per_second) > max_lag) return {now, 1};
    return {current.start, current.frame + 1};
}

void Pacer::sleep_thread(Clock::time_point until) {
    // An unpaced frame reads no clock.
    if (until != due_at_once && Clock::now() < until) std::this_thread::sleep_until(until);
}

void Pacer::wait(const std::function<bool()>& stop) {
    if (frames_per_second_ <= 0.0) {
        sleep_(due_at_once);
        return;
    }
    if (!started_) {
        started_ = true;
        schedule_ = {now_(), 1};
        sleep_(due_at_once);
        return;
    }
    const auto deadline = due(schedule_, frames_per_second_);
    auto now = now_();
    // A late frame still calls the sleep once (the thread's returns at once).
    if (now >= deadline) sleep_(deadline);
    // In short sleeps, so that an end request is seen at once even when the next frame is far off
    // (a signal does not cut sleep_until short: it goes back to sleep).
    for (; now < deadline && !stop(); now = now_()) {
        sleep_(deadline - now < stop_check ? deadline : now + stop_check);
    }
    schedule_ = next(schedule_, frames_per_second_, now_());
}

}  // namespace machine
