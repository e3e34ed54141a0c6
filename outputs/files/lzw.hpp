#pragma once
// The LZW coding of a GIF image, written here rather than through giflib's EGifPutImageDesc and
// EGifPutLine: giflib takes an image's code size from its colour table, where an image that
// shows four colours of the global table codes with 2 bits here; it codes into its one stream,
// where the recorder codes the images of a batch on several threads at once; and this coder's
// direct table indexed by code and pixel is about 15% faster than giflib's hash table on the
// advert's frames (bench: BM_LzwOwn against BM_LzwGiflib). The codes are the same as giflib's,
// bit for bit: the same code widths, a clear code when the table is full, the same end. The
// recorder writes the few blocks around them itself too; the tests read the GIFs back with giflib.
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
