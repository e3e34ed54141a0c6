#pragma once
// The DOS clock's reading of a local time of day, apart from where the time comes from.
#include <chrono>
#include <ctime>

#include "services/number.hpp"

namespace services {

// ((hours x 60 + minutes) x 60 + seconds) + hundredths / 100, the hundredths counted down from
// the time since the second began.
Number time_of_day(const std::tm& local, std::chrono::milliseconds since_second);

}  // namespace services
