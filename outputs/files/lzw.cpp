#include "outputs/files/lzw.hpp"

#include <algorithm>

namespace outputs {
namespace {

constexpr int largest_code = 4095;  // codes are at most 12 bits wide

}  // namespace

void LzwCoder::put(int code) {
    bits_ |= static_cast<std::uint32_t>(code) << bit_count_;
    bit_count_ += width_;
    while (bit_count_ >= 8) {
        out_.push_back(static_cast<std::uint8_t>(bits_));
        bits_ >>= 8;
        bit_count_ -= 8;
    }
    // The decoder widens its codes once the table reaches the current width's limit.
    if (next_code_ >= limit_ && width_ < 12) limit_ = 1 << ++width_;
}

void LzwCoder::flush_bits() {
    if (bit_count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_));
    bits_ = 0;
    bit_count_ = 0;
}

const std::vector<std::uint8_t>& LzwCoder::code(const std::uint8_t* pixels, std::size_t count, int min_code_size) {
    const int clear = 1 << min_code_size, end = clear + 1;
    const auto alphabet = static_cast<std::size_t>(clear);
    // The table is all zeros between images: only the rows of the codes given out are cleared.
    const auto reset = [&] {
        std::fill_n(next_.begin(), static_cast<std::size_t>(next_code_) * alphabet, std::uint16_t{0});
        width_ = min_code_size + 1;
        limit_ = 1 << width_;
        next_code_ = end + 1;
    };
    if (next_.size() < (largest_code + 1) * alphabet) next_.resize((largest_code + 1) * alphabet, 0);
    out_.clear();
    bits_ = 0;
    bit_count_ = 0;
    next_code_ = 0;
    reset();
    put(clear);
    if (count > 0) {
        // The walk along the table is one dependent load after another: a shift rather than a
        // multiplication, and the table's address in a register, keep each step short.
        std::uint16_t* const table = next_.data();
        const int shift = min_code_size;
        int current = pixels[0];
        for (std::size_t i = 1; i < count; ++i) {
            const std::uint8_t pixel = pixels[i];
            std::uint16_t& slot = table[(static_cast<std::size_t>(current) << shift) | pixel];
            if (slot != 0) {
                current = slot;
                continue;
            }
            put(current);
            current = pixel;
            if (next_code_ >= largest_code) {
                put(clear);
                reset();
            } else {
                slot = static_cast<std::uint16_t>(next_code_++);
            }
        }
        put(current);
    }
    put(end);
    flush_bits();
    reset();
    // Into sub-blocks of at most 255 bytes, each led by its length.
    std::vector<std::uint8_t> blocks;
    blocks.reserve(out_.size() + out_.size() / 255 + 1);
    for (std::size_t at = 0; at < out_.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, out_.size() - at);
        blocks.push_back(static_cast<std::uint8_t>(n));
        blocks.insert(blocks.end(), out_.begin() + static_cast<std::ptrdiff_t>(at),
                      out_.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out_.swap(blocks);
    return out_;
}

}  // namespace outputs
