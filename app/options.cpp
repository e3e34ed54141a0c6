#include "app/options.hpp"

#include <CLI/CLI.hpp>

#include <map>

#ifndef STARLIT_VERSION
#define STARLIT_VERSION "0"
#endif

namespace app {

ParseResult parse_options(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    CLI::App cli{"The Starlit Cove BBS: a self-running advert for the board. Any key ends it.", "starlit-advert"};
    cli.set_version_flag("--version", std::string("starlit-advert ") + STARLIT_VERSION);
    const std::map<std::string, DisplayChoice> displays{
        {"auto", DisplayChoice::Auto}, {"window", DisplayChoice::Window}, {"terminal", DisplayChoice::Terminal},
        {"none", DisplayChoice::None}};
    using outputs::TerminalGraphics;
    const std::map<std::string, TerminalGraphics> terminal_graphics{{"auto", TerminalGraphics::Auto},
                                                                    {"kitty", TerminalGraphics::Kitty},
                                                                    {"sixel", TerminalGraphics::Sixel},
                                                                    {"braille", TerminalGraphics::Braille},
                                                                    {"blocks", TerminalGraphics::Blocks}};
    cli.add_option("--display", o.display,
                   "Where to show the advert: auto (a window when a display is reachable, else the terminal), "
                   "window, terminal, or none (show nothing)")
        ->transform(CLI::CheckedTransformer(displays, CLI::ignore_case));
    cli.add_option("--terminal-graphics", o.terminal_graphics,
                   "How the terminal draws: auto (asks the terminal; else by its size), kitty, sixel, braille (2x4 dots a "
                   "character) or blocks (half-block characters)")
        ->transform(CLI::CheckedTransformer(terminal_graphics, CLI::ignore_case));
    cli.add_option("--scale", o.scale, "Window size: 320 x N by 240 x N pixels")->check(CLI::Range(1, 16));
    cli.add_flag("--fullscreen", o.fullscreen, "Fill the screen with the window");
    cli.add_option("--fps", o.fps, "Frames a second (the 320x200 mode's 70 by default); 0 runs unpaced")
        ->check(CLI::Range(0.0, 100000.0));
    cli.add_option("--seed", o.seed, "Use this number in place of the time of day that seeds the stars");
    cli.add_option("--frames", o.frames, "Press a key after this frame (1 or more)")
        ->check(CLI::Range(1LL, 1LL << 40));
    cli.add_option("--screenshot", o.screenshot, "Write the last frame as an indexed PNG")->type_name("FILE.png");
    cli.add_option("--record", o.record, "Record the animation as a looping GIF, timed by the advert's own frames")
        ->type_name("FILE.gif");

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        result.exit_status = 0;
        result.output = cli.help();
    } catch (const CLI::CallForVersion&) {
        result.exit_status = 0;
        result.output = cli.version() + "\n";
    } catch (const CLI::ParseError& e) {
        result.exit_status = 2;
        result.output = std::string("starlit-advert: ") + e.what() + "\nRun with --help for the options.\n";
    }
    return result;
}

}  // namespace app
