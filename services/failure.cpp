#include "services/failure.hpp"

#include <unistd.h>

#include <cstdio>

#include "process/writer.hpp"

namespace services {

void fail(Site site, const char* message) { throw Failure(site, message); }

std::string failure_report(const Failure& failure) {
    // The runtime reported a segment:offset; ours is the service and the check within it.
    const auto place = static_cast<unsigned>(failure.site);
    // The site's high and low bytes become the two halves: 0x0402 prints as 0004:0002, nine
    // characters and the terminator.
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", place >> 8, place & 0xFFu);
    return std::string("\n") + failure.what() + " in " + "module " + module_name + " at address " +
           address + "\n" + "\n" + "Hit any key to return to system";
}

void report_failure(const Failure& failure, const std::function<void()>& wait_for_key) {
    const std::string report = failure_report(failure);
    std::fflush(stdout);
    std::fflush(stderr);
    // Bounded: a standard error that takes nothing (a stopped terminal, a full pipe) does not keep
    // the program from ending.
    process::write_to_reader(STDERR_FILENO, report.data(), report.size(), process::for_a_message);
    if (wait_for_key) wait_for_key();
    process::write_to_reader(STDERR_FILENO, "\n", 1, process::for_a_message);
}

}  // namespace services
