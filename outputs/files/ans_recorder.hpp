#pragma once
// The advert as an ANSI animation, as board software and ANSI viewers play one: the bytes of the
// ANSI drawing at 80x25 (code page 437, the 16 colours), frame after frame, then the exit screen,
// then a SAUCE record. Such a file is paced by nothing but the time its bytes take at the speed
// the player emulates; this one is made for 115200 baud (11520 bytes a second): a frame is kept
// only when the bytes so far fit in the advert's time at that speed, so that played at 115200 it
// runs at the advert's own pace, fewer frames where more change. Written whole at the end.
#include <cstdint>
#include <string>

#include "outputs/files/atomic_file.hpp"
#include "outputs/files/file_output.hpp"
#include "outputs/terminal/ansi.hpp"

namespace outputs {

inline constexpr int ans_baud = 115200;
inline constexpr int ans_columns = 80, ans_rows = 25;

// The 128-byte SAUCE record of an ANSI file of `file_size` bytes (without the end-of-file byte
// and the record), `rows` lines of 80 columns, made on `date` (CCYYMMDD): the title and the group
// the board's name, 8-pixel letters in the legacy 4:3 aspect, the IBM VGA font, no comments.
std::string sauce_record(std::uint32_t file_size, int rows, const std::string& date);

class AnsRecorder final : public FileOutput {
public:
    AnsRecorder(std::string path, double frames_per_second);
    std::string open() override { return {}; }
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture&) override {}
    void show_text(const TextScreen& text) override;
    const std::string& error() const override { return error_; }
    std::string finish() override;
    long long bytes_so_far() const override { return static_cast<long long>(bytes_.size()); }
    std::int64_t frames_kept() const { return kept_; }

private:
    std::string path_;
    AtomicFile file_;
    double frames_per_second_;
    AnsiBlocks drawing_;
    std::string bytes_, exit_screen_;
    std::int64_t frames_ = 0, kept_ = 0;
    std::string error_;
    bool finished_ = false;
};

}  // namespace outputs
