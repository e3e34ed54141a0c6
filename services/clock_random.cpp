// Clock and Random: the DOS time of day and the runtime's random numbers.
#include <chrono>
#include <cstdint>
#include <ctime>

#include "machine/machine.hpp"
#include "services/clock.hpp"
#include "services/services.hpp"

namespace services {

Number time_of_day(const std::tm& local, std::chrono::milliseconds since_second) {
    const long hundredths = static_cast<long>(since_second.count() / 10);
    const long whole = (local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec;
    return static_cast<Number>(whole) + static_cast<Number>(hundredths) / 100.0f;
}

}  // namespace services

namespace Clock {

services::Number seconds_since_midnight() {
    if (const auto fixed = machine::fixed_clock_reading()) return *fixed;
    // The DOS clock counts hundredths of a second in local time.
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    const auto since_second = now - std::chrono::system_clock::from_time_t(t);
    return services::time_of_day(local, std::chrono::duration_cast<std::chrono::milliseconds>(since_second));
}

}  // namespace Clock

namespace Random {
namespace {

// SplitMix64: small, fast, and the same sequence on every compiler and platform.
std::uint64_t state = 0;

std::uint64_t next64() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

// Every bit of the double counts: seeds that differ in the last bit start different sequences.
// (The builtin behind std::bit_cast, which the web build's C++ library lacks.)
void seed(double value) { state = __builtin_bit_cast(std::uint64_t, value); }

services::Number next() {
    // The top 24 bits: a multiple of 2^-24 from 0 up to, not including, 1; exact in a single.
    return static_cast<services::Number>(next64() >> 40) * 0x1p-24f;
}

}  // namespace Random
