#include "outputs/progress/progress_output.hpp"

#include <cmath>

#include "display/cp437.hpp"
#include "process/terminal.hpp"
#include "process/writer.hpp"

namespace outputs {
namespace {

// Four lines a second: the figures can be read as they move, and the terminal is hardly bothered.
constexpr std::chrono::milliseconds interval{250};
// How long the terminal may take the clearing and the summary at the end; a line while the
// advert runs is written as the terminal takes it now, never waited for.
constexpr int at_the_end_ms = 500;

std::string size_text(long long bytes) {
    char text[32];
    if (bytes < 1000) std::snprintf(text, sizeof text, "%lld B", bytes);
    else if (bytes < 1000 * 1000) std::snprintf(text, sizeof text, "%lld KB", (bytes + 500) / 1000);
    else std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return text;
}

std::string time_text(double seconds) {
    // Rounded once, before the split, so that a carry reaches the minutes: 59.999 s becomes 6000
    // hundredths, shown as 1:00.00.
    const long long hundredths = std::llround(seconds * 100);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return text;
}

// The characters of UTF-8 text: its bytes but continuation bytes.
std::size_t characters(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The byte where the `n`th character of UTF-8 text begins (its size past the last).
std::size_t byte_of_character(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n-- == 0) break;
    }
    return i;
}

// The terminal's width in columns, now (it may have been resized since the last line); 0 unknown.
int columns_of(std::FILE* out) {
    const auto size = process::terminal_extent(::fileno(out));
    return size ? size->columns : 0;
}

}  // namespace

std::string progress_text(const std::string& name, const Progress& p, bool done, int width) {
    // The name as given on the command line, escaped: no name can drive the terminal.
    std::string shown = display::printable_name(name);
    // On one row: a carriage return goes back only to the start of the row it is on. The last
    // column stays free (at it, terminals differ on where the cursor then is). The name gives way
    // first, cut in its middle; when not even a letter of it fits, the figures alone.
    if (!done && width > 0) {
        const std::size_t room = static_cast<std::size_t>(width > 1 ? width - 1 : 1);
        const std::string figures = progress_text("", p, false, 0).substr(sizeof "Recording : " - 1);
        const std::size_t around = sizeof "Recording : " - 1 + characters(figures), named = characters(shown);
        if (around + named <= room) return "Recording " + shown + ": " + figures;
        if (around + 5 <= room) {
            const std::size_t keep = room - around - 3, head = keep - keep / 2;
            shown = shown.substr(0, byte_of_character(shown, head)) + "..." +
                    shown.substr(byte_of_character(shown, named - keep / 2));
            return "Recording " + shown + ": " + figures;
        }
        return figures.substr(0, byte_of_character(figures, room));
    }
    std::string text = done ? "Recorded " + shown + ": " + std::to_string(p.frames) + (p.frames == 1 ? " frame, " : " frames, ") +
                                  time_text(p.seconds) + " of the advert"
                            : "Recording " + shown + ": frame " + std::to_string(p.frames) + ", " + time_text(p.seconds);
    if (p.bytes >= 0) text += ", " + size_text(p.bytes);
    return text;
}

ProgressOutput::ProgressOutput(std::FILE* out, std::string name, double rate, std::function<long long()> bytes,
                               bool plain)
    : out_(out), name_(std::move(name)), rate_(rate > 0 ? rate : display::refresh_rate), bytes_(std::move(bytes)),
      plain_(plain) {}

std::string ProgressOutput::erase_rest(std::size_t length) {
    if (!plain_) return "\x1b[K";
    // No escape sequence: the last line's rest overwritten with spaces and the cursor taken back.
    const std::size_t rest = last_length_ > length ? last_length_ - length : 0;
    last_length_ = length;
    return rest ? std::string(rest, ' ') + "\r" : std::string();
}

bool ProgressOutput::send(int ms) {
    std::fflush(out_);
    const process::Written w = process::write_to_reader(::fileno(out_), owed_.data(), owed_.size(), {.within_ms = ms});
    owed_.erase(0, w.bytes);
    return owed_.empty();
}

void ProgressOutput::write(const std::string& line) {
    // A terminal that does not read (stopped with Ctrl+S, a paused link) holds up no frame: what it
    // did not take of the last line goes first, and while some of it waits no new line is begun
    // (the next one says more).
    if (!owed_.empty() && !send(0)) return;
    // Back to the line's start, the line, and the rest of the old one cleared.
    owed_.assign(1, '\r');
    owed_ += line;
    owed_ += erase_rest(characters(line));
    send(0);
}

void ProgressOutput::send_at_the_end() {
    send(at_the_end_ms);
    owed_.clear();  // given up: a terminal that took nothing for so long is not waited for again
}

Event ProgressOutput::present(const Picture&, KeyBuffer&) {
    ++frames_;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < interval) return Event::None;
    last_ = now;
    shown_ = true;
    write(progress_text(name_, {frames_, static_cast<double>(frames_) / rate_, bytes_()}, false, columns_of(out_)));
    return Event::None;
}

void ProgressOutput::close(const Picture&) {
    if (!shown_) return;
    owed_ += '\r';
    owed_ += erase_rest(0);
    send_at_the_end();
    shown_ = false;
}

void ProgressOutput::finish(long long final_bytes) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) inside libstdc++ for `"\r" + ...`.
    owed_ += '\r';
    const std::string summary = progress_text(name_, {frames_, static_cast<double>(frames_) / rate_, final_bytes}, true);
    owed_ += summary;
    if (!plain_) owed_ += "\x1b[K";
    owed_ += '\n';
    send_at_the_end();
}

}  // namespace outputs
