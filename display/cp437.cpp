/*
 * Maps character bytes to Unicode through two glyph tables and back by searching one of them,
 * reads and writes UTF-8 one character at a time, and builds message text from raw bytes. The text
 * builder leans on the UTF-8 pair: it decodes a character, encodes it again and compares the
 * bytes, so a change to either half changes what it shows as text and what it escapes. The
 * functions keep no state between calls.
 */
#include "display/cp437.hpp"

#include <algorithm>
#include <filesystem>

namespace display {
namespace {

// The glyphs of bytes 0 to 31 and 127..255 in code page 437.
constexpr char16_t low_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
// Slot 0 is byte 127, so byte b sits at b - 127: 219 is slot 92, the full block 0x2588.
constexpr char16_t high_glyphs[129] = {
    0x2302,  // 127
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC,
    0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310,
    0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C,
    0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF,
    0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) {
    if (byte == 0) return U' ';
    if (byte < 32) return low_glyphs[byte];
    if (byte < 127) return byte;
    return high_glyphs[byte - 127];
}

// Above ASCII only slots 1 to 128 are searched, so a result there is 128 to 255: U+00E9 is found
// at slot 3 and gives 130. The glyphs of bytes 0 to 31 and 127 give nothing.
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point) {
    if (code_point < 128) return static_cast<std::uint8_t>(code_point);
    for (int i = 1; i < 129; ++i) {
        if (high_glyphs[i] == code_point) return static_cast<std::uint8_t>(127 + i);
    }
    return std::nullopt;
}

// Checks the shape of the sequence, not its value: three-byte and four-byte overlong forms,
// surrogates and values past U+10FFFF can come back, and a caller that minds must test for them. A
// negative lead gives nothing.
std::optional<char32_t> decode_utf8(int lead, const std::function<int()>& next) {
    if (lead >= 0 && lead < 0x80) return static_cast<char32_t>(lead);
    int extra = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) extra = 1, code = static_cast<char32_t>(lead & 0x1F);
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2, code = static_cast<char32_t>(lead & 0x0F);
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3, code = static_cast<char32_t>(lead & 0x07);
    else return std::nullopt;
    for (int i = 0; i < extra; ++i) {
        const int c = next();
        if (c < 0 || (c & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six low bits: E2 96 88 goes from 0x2 to 0x96 to 0x2588.
        code = (code << 6) | static_cast<char32_t>(c & 0x3F);
    }
    return code;
}

// Picks the shortest form by range and checks nothing else, so a surrogate is written as three
// bytes.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string printable(std::string_view text, std::size_t longest, Backslash backslash) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < longest) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b == '\\' && backslash == Backslash::Escaped) || b == '\n' || b == '\t') {
            out += b == '\\' ? "\\\\" : b == '\n' ? "\\n" : "\\t";
            ++i;
            continue;
        }
        // A well-formed character is the one the decoder reads that encodes back to the same bytes
        // (no overlong form), no surrogate and none past U+10FFFF.
        std::size_t end = i + 1;
        // The cast to unsigned char keeps bytes from 0x80 up positive, apart from the -1 that
        // marks the end of the text.
        const auto code = decode_utf8(b, [&] { return end < text.size() ? static_cast<unsigned char>(text[end++]) : -1; });
        std::string again;
        if (code) append_utf8(again, *code);
        // For example, E0 80 AF decodes to 0x2F, which encodes back as one byte, so the comparison
        // fails.
        const bool well_formed = code && again == text.substr(i, end - i) && !(*code >= 0xD800 && *code <= 0xDFFF) &&
                                *code <= 0x10FFFF;
        if (well_formed && *code >= 0x20 && *code != 0x7f && !(*code >= 0x80 && *code <= 0x9f)) {
            out += again;
        } else {
            // The bytes of a control character, or one byte that is no character.
            const std::size_t bytes = well_formed ? end - i : 1;
            for (std::size_t k = i; k < i + bytes; ++k) {
                const auto c = static_cast<unsigned char>(text[k]);
                out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
            }
            // The decoder may have moved end past the byte that broke a sequence. Setting it back
            // lets that byte be read afresh: C3 41 shows as \xc3A, with the A kept.
            end = i + bytes;
        }
        i = end;
    }
    // Text that ends just as the limit is reached gets no dots.
    if (i < text.size()) out += "...";
    return out;
}

std::string printable_name(std::string_view name, std::size_t longest) {
    constexpr bool backslash_separates = std::filesystem::path::preferred_separator == '\\';
    return printable(name, longest, backslash_separates ? Backslash::AsIs : Backslash::Escaped);
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // With both ends given, std::equal returns false for different lengths and does not read past
    // the shorter text.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace display
