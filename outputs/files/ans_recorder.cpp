/*
 * Builds an ANSI animation in memory and writes it in one go when finish is called. Presented
 * frames count off the time, but only those that fit the byte budget are drawn and appended. The
 * text screen is held apart until finish puts it after the last picture, ahead of the end-of-file
 * byte and the SAUCE record. An error stops further drawing, and finish returns it.
 */
#include "outputs/files/ans_recorder.hpp"

#include <ctime>

#include "outputs/text/console_output.hpp"

namespace outputs {
namespace {

constexpr char board_name[] = "The Starlit Cove BBS";

// `text` cut or padded with `pad` to `size` bytes.
std::string field(std::string text, std::size_t size, char pad = ' ') {
    text.resize(size, pad);
    return text;
}

// Lowest byte first: 80 in two bytes is 0x50, 0x00.
std::string little_endian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
    return out;
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &local);
    return text;
}

}  // namespace

// The fixed widths add up to 128 bytes, so text fields are cut or padded, never left at their own
// length.
std::string sauce_record(std::uint32_t file_size, int rows, const std::string& date) {
    constexpr int letters_8_pixels = 1 << 1, legacy_aspect = 1 << 3;
    std::string r = "SAUCE00";
    r += field(board_name, 35);                                  // title
    r += field("", 20);                                          // author
    r += field(board_name, 20);                                  // group
    r += field(date, 8);
    r += little_endian(file_size, 4);
    r += '\x01';                                                 // character data
    r += '\x01';                                                 // ANSi
    r += little_endian(ans_columns, 2) + little_endian(static_cast<std::uint32_t>(rows), 2);
    r += little_endian(0, 2) + little_endian(0, 2);
    r += '\0';                                                   // no comments
    r += static_cast<char>(letters_8_pixels | legacy_aspect);    // no iCE colours
    r += field("IBM VGA", 22, '\0');
    return r;
}

AnsRecorder::AnsRecorder(std::string path, double frames_per_second)
    : path_(std::move(path)), file_(path_), frames_per_second_(frames_per_second) {
    if (!file_.ok()) error_ = file_.error();
    drawing_.place({ans_columns, ans_rows, 8, 16});
}

Event AnsRecorder::present(const Picture& picture, KeyBuffer&) {
    if (finished_ || !error_.empty()) return Event::None;
    if (frames_ == 0) bytes_ += ansi_take_sequence;
    // The bytes a player at the baud rate has shown by this frame's time.
    const double due = static_cast<double>(frames_) / frames_per_second_ * (ans_baud / 10.0);
    ++frames_;
    // At 70 frames a second the budget grows about 164.6 bytes a frame: with 4000 bytes written,
    // frame 24 (3949) is skipped and frame 25 (4114) kept. The first frame is due at 0 bytes, so
    // it needs the kept_ test to get in.
    if (static_cast<double>(bytes_.size()) > due && kept_ > 0) return Event::None;
    bytes_ += drawing_.picture(picture);
    ++kept_;
    return Event::None;
}

void AnsRecorder::show_text(const TextScreen& text) {
    if (frames_ == 0) return;  // the start-up's screen comes before any picture
    // Each call replaces the screen before, so the last one shown ends the file.
    exit_screen_ = render_text_screen(text, {true, true, Charset::Cp437, true}) + ansi_restore_sequence;
}

std::string AnsRecorder::finish() {
    // A repeated call gives the first one's result and writes nothing.
    if (finished_) return error_;
    finished_ = true;
    if (!error_.empty()) return error_;
    if (kept_ == 0) return error_ = "nothing to record in " + path_ + ": the graphics screen was never shown";
    bytes_ += exit_screen_;
    // Measured before the end-of-file byte goes in, as the record's size leaves out both that byte
    // and itself.
    const auto size = static_cast<std::uint32_t>(bytes_.size());
    bytes_ += '\x1a';
    bytes_ += sauce_record(size, ans_rows, today());
    if (!file_.write(bytes_.data(), bytes_.size())) return error_ = file_.write_error();
    return error_ = file_.commit();
}

}  // namespace outputs
