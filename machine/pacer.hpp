#pragma once
// Holds a loop to a steady rate on the monotonic clock. The DOS program ran as fast as its
// machine; on today's machines that is a blur, so frames are held to the 320x200 mode's 70 Hz.
#include <chrono>
#include <cstdint>

namespace machine {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    // Where wait() reads the time and sleeps: the monotonic clock, or a stand-in for tests.
    struct Time {
        Clock::time_point (*now)();
        void (*sleep_until)(Clock::time_point);
    };
    static void sleep_on_clock(Clock::time_point t);

    // 0 frames a second: never waits.
    explicit Pacer(double frames_per_second = 0.0) : Pacer(frames_per_second, {&Clock::now, &sleep_on_clock}) {}
    Pacer(double frames_per_second, Time time) : frames_per_second_(frames_per_second), time_(time) {}

    // Sleeps until the next frame is due (the first call returns at once and starts the schedule).
    // Frame k is due at start + k / rate, so a late frame does not delay later ones; a loop that
    // fell more than max_lag behind (it was suspended, say) starts a new schedule rather than
    // racing through the frames it missed.
    void wait();

    static constexpr std::chrono::milliseconds max_lag{250};

    // The pure rule behind wait(): with frame `k` of the schedule from `start` just shown at `now`,
    // the start and index of the next frame's schedule.
    struct Schedule {
        Clock::time_point start;
        std::int64_t frame;
    };
    static Schedule next(Schedule current, double frames_per_second, Clock::time_point now);
    static Clock::time_point due(Schedule s, double frames_per_second);

private:
    double frames_per_second_;
    Time time_;
    Schedule schedule_{};
    bool started_ = false;
};

}  // namespace machine
