// The window module's entry point: the table of what the program asks of it (window_module.hpp).
#include "outputs/window/window_module.hpp"

#include "outputs/window/kiosk_output.hpp"

namespace {

// With no window system named, the window is the kiosk on the kernel's own display.
outputs::Output* window(const outputs::WindowOptions& options) {
    return outputs::desktop_named() ? outputs::new_window_output(options) : outputs::new_kiosk_output(options);
}

outputs::Output* screensaver(const outputs::SaverWindow& window) { return outputs::new_screensaver_output(window); }

constexpr outputs::WindowModule table{window, screensaver, outputs::window_display_reachable};

}  // namespace

extern "C" __attribute__((visibility("default"))) const char starlit_window_module_build[] = STARLIT_BUILD_IDENTITY;

extern "C" __attribute__((visibility("default"))) const outputs::WindowModule* STARLIT_WINDOW_ENTRY() { return &table; }
