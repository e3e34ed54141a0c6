/*
 * Reads a drop file into a Caller, or into one line of text saying why it can't. The path version
 * opens the file, reads a bounded amount and hands the text to the other version, which splits it
 * into lines and passes them to the parser for its format. Each parser checks the line count
 * before it indexes a line, then stops at the first bad value. The socket check is passed in as a
 * function, so the text can be parsed without touching real descriptors.
 */
#include "outputs/terminal/drop_file.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "display/cp437.hpp"

namespace outputs {
namespace {

// Carriage returns are dropped wherever they stand, so CR LF and LF files read alike. Text after
// the last newline still counts as a line, but a final newline adds no empty one: "a\r\nb\n" gives
// two lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The whole number on a line (spaces around it allowed) within `low` to `high`.
std::optional<int> number_on(const std::string& line, int low, int high) {
    std::size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    int value = 0;
    const char* end = line.data() + last + 1;
    const auto [at, error] = std::from_chars(line.data() + first, end, value);
    // The number must run up to the last character that isn't a space: " 7 " gives 7, while "7x"
    // and "7 8" stop short of the end and are refused. A number too large for int comes back as an
    // error.
    if (error != std::errc() || at != end || value < low || value > high) return std::nullopt;
    return value;
}

std::string line_said(int number, const std::string& what, const std::string& line) {
    return "line " + std::to_string(number) + " should be " + what + ", not '" + display::printable(line, 40) + "'";
}

std::variant<Caller, std::string> door32(const std::vector<std::string>& lines, const std::function<std::string(int)>& check) {
    // Eleven lines; the node number on the last is not read, so a file without it still does.
    if (lines.size() < 10) return "a DOOR32.SYS has eleven lines (the emulation on line 10), this one " + std::to_string(lines.size());
    const auto type = number_on(lines[0], 0, 2);
    if (!type) return line_said(1, "the connection's type, 0, 1 or 2", lines[0]);
    const auto handle = number_on(lines[1], 0, 65535);
    if (!handle) return line_said(2, "the connection's handle, 0 to 65535", lines[1]);
    const auto emulation = number_on(lines[9], 0, 4);
    if (!emulation) return line_said(10, "the emulation, 0 to 4", lines[9]);
    Caller caller;
    caller.emulation = *emulation == 0 ? Emulation::Ascii : Emulation::Ansi;
    // Only type 2 uses the handle. For 0 and 1 it must still be a number in range, but the caller
    // keeps its default descriptors.
    if (*type == 2) {
        if (std::string why = check(*handle); !why.empty()) return "the socket handle " + std::to_string(*handle) + " " + why;
        caller.in = caller.out = *handle;
        caller.telnet = true;  // the board's telnet connection: its commands still come
    }
    return caller;
}

std::variant<Caller, std::string> door_sys(const std::vector<std::string>& lines) {
    // 52 lines in the common layout; those after the screen's length are not read.
    if (lines.size() < 21) return "a DOOR.SYS has 52 lines (the screen's length on line 21), this one " + std::to_string(lines.size());
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    if (lines[0].rfind("COM", 0) != 0) return line_said(1, "the port, as COM0:", lines[0]);
    Caller caller;
    const std::string& graphics = lines[19];
    if (graphics.rfind("GR", 0) == 0) caller.emulation = Emulation::Ansi;
    else if (graphics.rfind("NG", 0) == 0 || graphics.rfind("7E", 0) == 0) caller.emulation = Emulation::Ascii;
    else return line_said(20, "the graphics, GR, NG or 7E", graphics);
    const auto length = number_on(lines[20], 10, 200);
    if (!length) return line_said(21, "the screen's length, 10 to 200 lines", lines[20]);
    // The width is set to 80, as only the length is read from the file; the zeros mean that the
    // cell's size in pixels isn't known.
    caller.size = TerminalSize{80, *length, 0, 0};
    return caller;
}

std::string check_descriptor(int fd) {
    struct stat st {};
    if (::fcntl(fd, F_GETFD) < 0 || ::fstat(fd, &st) != 0) return "is not open";
    if (!S_ISSOCK(st.st_mode)) return "is not a socket";
    return {};
}

}  // namespace

std::variant<Caller, std::string> read_drop_file(const std::string& text, bool door32_sys,
                                                 const std::function<std::string(int)>& check_socket) {
    if (text.size() > longest_drop_file) return "longer than a drop file is (" + std::to_string(longest_drop_file) + " bytes at most)";
    const std::vector<std::string> lines = lines_of(text);
    return door32_sys ? door32(lines, check_socket) : door_sys(lines);
}

std::variant<Caller, std::string> read_drop_file(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before fstat can
    // refuse it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::string(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::string("not a regular file");
    }
    // One byte more than the limit, so that a longer file fills 4097 bytes and is refused for its
    // size instead of being cut short unnoticed.
    std::string text(longest_drop_file + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(got);
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    return read_drop_file(text, display::same_ignoring_case(name, "DOOR32.SYS"), check_descriptor);
}

}  // namespace outputs
