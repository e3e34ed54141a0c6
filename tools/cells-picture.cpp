// Draws what a program wrote to a terminal as a picture of the terminal (for the README): the
// bytes read into character cells as the terminal tests read them, then each cell 8x16 pixels as a
// terminal draws it. An upper half block is its foreground above its background (a lower one the
// other way up, a full block its foreground alone); a braille
// pattern is its 2x4 dots, each a 3x3 square in its 4x4 place, in the foreground over the
// background; a printable character is the 8x8 font's glyph doubled in height. Only what the
// program drew in the alternate screen counts: the bytes up to the last time it left it.
//
//   starlit-cells-picture BYTES COLUMNS ROWS OUT.ppm
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cell_reader.hpp"
#include "display/font8x8.hpp"

namespace {

constexpr int cell_w = 8, cell_h = 16;

struct Image {
    int width, height;
    std::vector<std::uint32_t> rgb;
    void fill(int x0, int y0, int w, int h, std::uint32_t c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) rgb[static_cast<std::size_t>(y * width + x)] = c;
    }
};

void draw_cell(Image& image, int column, int row, const cells::Cell& cell) {
    const int x0 = column * cell_w, y0 = row * cell_h;
    image.fill(x0, y0, cell_w, cell_h, cell.background);
    const char32_t c = cell.character;
    if (c == U'\u2580') {
        image.fill(x0, y0, cell_w, cell_h / 2, cell.foreground);
    } else if (c == U'\u2584') {
        image.fill(x0, y0 + cell_h / 2, cell_w, cell_h / 2, cell.foreground);
    } else if (c == U'\u2588') {
        image.fill(x0, y0, cell_w, cell_h, cell.foreground);
    } else if (c >= 0x2800 && c <= 0x28FF) {
        static constexpr int bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x)
                if ((c - 0x2800) & static_cast<char32_t>(bit[y][x])) image.fill(x0 + x * 4, y0 + y * 4, 3, 3, cell.foreground);
    } else if (c > 0x20 && c < 0x7F) {
        for (int y = 0; y < cell_h; ++y) {
            const std::uint8_t bits = display::font8x8_row(static_cast<std::uint8_t>(c), y / 2);
            for (int x = 0; x < cell_w; ++x)
                if (bits & (0x80 >> x)) image.rgb[static_cast<std::size_t>((y0 + y) * image.width + x0 + x)] = cell.foreground;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: starlit-cells-picture BYTES COLUMNS ROWS OUT.ppm\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::string b = bytes.str();
    if (const auto left = b.rfind("\x1b[?1049l"); left != std::string::npos) b.resize(left);
    const int columns = std::stoi(argv[2]), rows = std::stoi(argv[3]);
    cells::Screen screen(columns, rows);
    cells::read_into(screen, b);
    Image image{columns * cell_w, rows * cell_h, {}};
    image.rgb.assign(static_cast<std::size_t>(image.width * image.height), 0);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) draw_cell(image, column, row, screen.at(column, row));
    std::ofstream out(argv[4], std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    for (const std::uint32_t c : image.rgb) out.put(static_cast<char>(c >> 16)).put(static_cast<char>(c >> 8)).put(static_cast<char>(c));
    return out ? 0 : 1;
}
