#pragma once
// The advert drawn with half blocks: each character cell an upper half block, its foreground the
// upper dot and its background the lower one, so two dots a cell, each in its own colour.
#include "outputs/terminal/cell_drawing.hpp"

namespace outputs {

class HalfBlocks final : public CellDrawing {
public:
    explicit HalfBlocks(ColourDepth depth) : CellDrawing(depth, 1, 2) {}

private:
    void draw(const display::Picture& picture, const DotSampler& dots, std::vector<ScreenCell>& cells) const override;
};

}  // namespace outputs
