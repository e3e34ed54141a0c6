#pragma once
// The advert for board terminals, as callers of a board see it over telnet or SSH: the half blocks
// in code page 437's bytes (upper half 0xDF, lower half 0xDC, full block 0xDB, space) in the 16
// colours of the PC's text mode (SGR 30 to 37 with bold for the bright foregrounds, 40 to 47),
// nothing a board terminal would not know. At 80x25, the size such terminals have, the picture is
// made smaller by the one reduction (each dot the brightest screen pixel it covers, so every star
// stays), the message line stays text, and each colour is the nearest of the 16 by its hue, never
// black unless black (outputs/terminal/colours.hpp), so the logo stays in sight in its dim phases.
#include <string>

#include "outputs/terminal/blocks.hpp"
#include "outputs/terminal/drawing.hpp"

namespace outputs {

class AnsiBlocks final : public Drawing {
public:
    AnsiBlocks() : cells_(ColourDepth::Ansi16) {}
    // Laid out as the half blocks are, but never into the terminal's last column: a board terminal
    // may wrap at once after it, and scroll the screen from its last row.
    void place(const TerminalSize& size) override;
    std::string picture(const display::Picture& picture) override { return cells_.picture(picture); }
    std::string forget() override { return cells_.forget(); }
    const CellLayout& layout() const { return cells_.layout(); }

private:
    HalfBlocks cells_;
};

// The advert for a caller whose terminal takes no escape sequence (a door's plain ASCII): each
// message of the ticker as a line of plain text as it comes, CR LF after it.
class PlainMessages final : public Drawing {
public:
    void place(const TerminalSize&) override {}
    std::string picture(const display::Picture& picture) override;
    std::string forget() override;

private:
    std::string last_;
};

// Where a board terminal's screen is taken and let go: the colours reset, the screen cleared and
// the cursor hidden; and shown again. No alternate screen, which such terminals do not have.
inline constexpr char ansi_take_sequence[] = "\x1b[0m\x1b[2J\x1b[?25l";
inline constexpr char ansi_restore_sequence[] = "\x1b[0m\x1b[?25h";

}  // namespace outputs
