// The window module's entry point: the table of what the program asks of it (window_module.hpp).
#include "outputs/window/window_module.hpp"

namespace {

outputs::Output* window(const outputs::WindowOptions& options) { return outputs::new_window_output(options); }

outputs::Output* screensaver(const outputs::SaverWindow& window) { return outputs::new_screensaver_output(window); }

constexpr outputs::WindowModule table{window, screensaver, outputs::window_display_reachable};

}  // namespace

extern "C" __attribute__((visibility("default"))) const char starlit_window_module_build[] = STARLIT_BUILD_IDENTITY;

extern "C" __attribute__((visibility("default"))) const outputs::WindowModule* STARLIT_WINDOW_ENTRY() { return &table; }
