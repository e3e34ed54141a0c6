#include "machine/pacer.hpp"

#include <thread>

namespace machine {

Pacer::Clock::time_point Pacer::due(Schedule s, double frames_per_second) {
    const std::chrono::duration<double> offset(static_cast<double>(s.frame) / frames_per_second);
    return s.start + std::chrono::duration_cast<Clock::duration>(offset);
}

Pacer::Schedule Pacer::next(Schedule current, double frames_per_second, Clock::time_point now) {
    if (now - due(current, frames_per_second) > max_lag) return {now, 1};
    return {current.start, current.frame + 1};
}

void Pacer::sleep_on_clock(Clock::time_point t) { std::this_thread::sleep_until(t); }

void Pacer::wait() {
    if (frames_per_second_ <= 0.0) return;
    if (!started_) {
        started_ = true;
        schedule_ = {time_.now(), 1};
        return;
    }
    const auto deadline = due(schedule_, frames_per_second_);
    if (time_.now() < deadline) time_.sleep_until(deadline);
    schedule_ = next(schedule_, frames_per_second_, time_.now());
}

}  // namespace machine
