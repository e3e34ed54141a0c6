#pragma once
// The ways of drawing the advert in a terminal, as the options name them: its own header, so that
// the options can name one without the terminal output.

namespace outputs {

enum class TerminalGraphics { Auto, Kitty, Sixel, Braille, Blocks, Ansi };

}  // namespace outputs
