#pragma once
// Where the picture goes in an output's area: 4:3, as a VGA monitor showed the 320x200 mode, each
// of whose pixels is 1.2 times as tall as it is wide.
#include <algorithm>

namespace outputs {

struct Area {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

// The largest 4:3 area that fits in `width` by `height`, centred; at least 1 by 1.
inline Area fit_4_3(int width, int height) {
    Area a;
    if (static_cast<long long>(width) * 3 <= static_cast<long long>(height) * 4) {
        a.width = width;
        a.height = static_cast<int>((static_cast<long long>(width) * 3 + 2) / 4);
    } else {
        a.height = height;
        a.width = static_cast<int>((static_cast<long long>(height) * 4 + 1) / 3);
    }
    a.width = std::max(1, a.width);
    a.height = std::max(1, a.height);
    a.left = (width - a.width) / 2;
    a.top = (height - a.height) / 2;
    return a;
}

// Nearest neighbour, as every enlarged picture is drawn (the window, the recordings): of `size`
// positions that show `source` pixels, position `i` shows source pixel i x source / size, and
// source pixel `s` begins at position ceil(s x size / source).
inline int source_pixel(int i, int size, int source) {
    return static_cast<int>(static_cast<long long>(i) * source / size);
}
inline int first_position(int s, int size, int source) {
    return static_cast<int>((static_cast<long long>(s) * size + source - 1) / source);
}

}  // namespace outputs
