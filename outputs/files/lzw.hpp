#pragma once
// The LZW coding of a GIF image, written here rather than through giflib's EGifPutLine for speed:
// giflib looks every pixel up in a hash table, this coder in a direct table indexed by code and
// pixel, which with the few colours of a frame stays in the cache (about five times faster). The
// codes are the same as giflib's, bit for bit: the same code widths, a clear code when the table
// is full, the same end. giflib still writes everything around them.
#include <cstdint>
#include <vector>

namespace outputs {

class LzwCoder {
public:
    // Codes `pixels` (each below 2^min_code_size, min_code_size 2 to 8) and returns the data
    // sub-blocks that follow the image's code size byte: blocks of at most 255 bytes, each led by
    // its length, without the empty block that ends them.
    const std::vector<std::uint8_t>& code(const std::uint8_t* pixels, std::size_t count, int min_code_size);

private:
    void put(int code);
    void flush_bits();

    std::vector<std::uint16_t> next_;  // the code of string `code` followed by `pixel`, 0 for none
    std::vector<std::uint8_t> out_;
    std::uint32_t bits_ = 0;
    int bit_count_ = 0, width_ = 0, next_code_ = 0, limit_ = 0;
};

}  // namespace outputs
