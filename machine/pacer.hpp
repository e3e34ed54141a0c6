#pragma once
// Holds a loop to a steady rate on the monotonic clock. The DOS program ran as fast as its
// machine; on today's machines that is a blur, so frames are held to the 320x200 mode's 70 Hz.
#include <chrono>
#include <cstdint>
#include <functional>

namespace machine {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;

    // How the pacer sleeps until a time. It is called at least once a frame, also when the frame
    // is due already (and with `due_at_once` when the loop is not paced): the thread's sleep then
    // returns at once, while a web page's hands the browser a turn now and then, which the page
    // needs to show frames and take keys.
    using Sleep = void (*)(Clock::time_point until);
    static void sleep_thread(Clock::time_point until);
    static constexpr Clock::time_point due_at_once{};

    // Where the pacer reads the time: the monotonic clock, or a stand-in for tests.
    using Now = Clock::time_point (*)();

    // 0 frames a second: never waits.
    explicit Pacer(double frames_per_second = 0.0, Sleep sleep = sleep_thread, Now now = &Clock::now)
        : frames_per_second_(frames_per_second), sleep_(sleep), now_(now) {}

    // Sleeps until the next frame is due (the first call returns at once and starts the schedule).
    // Frame k is due at start + k / rate, so a late frame does not delay later ones; a loop that
    // fell more than max_lag behind (it was suspended, say) starts a new schedule rather than
    // racing through the frames it missed. The sleep looks at `stop` every `stop_check` and ends
    // as soon as it says so, however long the frame interval is: the machine's says so for an end
    // request and for input waiting on the output that shows (a key ends even --fps 1e-9 at once).
    void wait(const std::function<bool()>& stop = [] { return false; });

    static constexpr std::chrono::milliseconds stop_check{20};

    static constexpr std::chrono::milliseconds max_lag{250};

    // The pure rule behind wait(): with frame `k` of the schedule from `start` just shown at `now`,
    // the start and index of the next frame's schedule.
    struct Schedule {
        Clock::time_point start;
        std::int64_t frame;
    };
    static Schedule next(Schedule current, double frames_per_second, Clock::time_point now);
    // Later than the clock can count (a rate so slow that the frame is never due): the clock's end.
    static Clock::time_point due(Schedule s, double frames_per_second);

private:
    double frames_per_second_;
    Sleep sleep_;
    Now now_;
    Schedule schedule_{};
    bool started_ = false;
};

}  // namespace machine
