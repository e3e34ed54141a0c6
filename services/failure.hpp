#pragma once
// Run-time failures of the services and the standard report the runtime wrote for them.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace services {

// Where a failure was raised. The value is the failing place of the report: the high byte
// names the service, the low byte the check, so two different failures never share an address.
enum class Site : std::uint16_t {
    IntegerOverflow = 0x0101,
    SetModeUnknown = 0x0201,
    SetModeNoGraphics = 0x0202,
    SetTextSizeUnsupported = 0x0301,
    DrawInTextMode = 0x0401,
    DrawUnknownShape = 0x0402,
    SetColourForeground = 0x0501,
    SetColourBackground = 0x0502,
    MoveCursorRow = 0x0601,
    MoveCursorColumn = 0x0602,
    ReadPastData = 0x0701,
};

// A failure ends the program: it travels up to the program's entry point, which writes the
// report and ends. It is an exception so that whatever holds the display is released on the way.
struct Failure : std::runtime_error {
    Failure(Site where, const std::string& message) : std::runtime_error(message), site(where) {}
    Site site;
};

[[noreturn]] void fail(Site site, const char* message = "Illegal function call");

// The name the report gives the failing module: 8 characters.
inline constexpr const char* module_name = "STARLITE";

// The report, byte for byte, up to the point where it waits for a key:
// "\nIllegal function call in module STARLITE at address 0006:0001\n\nHit any key to return to system"
std::string failure_report(const Failure& failure);

// Writes the report to standard error (waiting a moment at most for it to take it: see
// process/writer.hpp) and, when there is a keyboard to press (`wait_for_key` is set), waits for a
// key: `wait_for_key` empties the keyboard buffer and waits. Then a line end. The program's entry
// point hands it the way to wait.
void report_failure(const Failure& failure, const std::function<void()>& wait_for_key);

}  // namespace services
