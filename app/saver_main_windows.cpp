// starlit-advert.scr: the advert as a Windows screensaver. Windows starts it with `/s` to run
// full screen (on every monitor), `/p HWND` for the preview inside the settings dialog, and `/c`
// or nothing for its settings, of which it has none: a box says what it is. It shows the advert
// as the program does, at 70 frames a second from the time of day, and ends as Windows's
// screensavers end (see outputs/gdi_window/gdi_window.hpp); it prints nothing.
#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/main_platform.hpp"
#include "app/run.hpp"
#include "display/display.hpp"
#include "machine/machine.hpp"
#include "outputs/gdi_window/gdi_window.hpp"
#include "outputs/gdi_window/saver_arguments.hpp"
#include "process/process.hpp"

namespace {

constexpr wchar_t title[] = L"The Starlit Cove BBS";

std::wstring wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? static_cast<std::size_t>(n - 1) : 0, L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    return out;
}

// The settings: there are none to change, so the box says what the screensaver shows and how it
// ends, owned by the dialog that asked.
void about(std::uintptr_t owner) {
    ::MessageBoxW(reinterpret_cast<HWND>(owner),
                  L"The Starlit Cove BBS\n\n"
                  L"The board's advert as a screensaver: stars stream past the logo while its colours drift "
                  L"and the messages ask you to call, as on a VGA screen.\n\n"
                  L"A key, a click or a move of the mouse ends it. It has nothing to set.",
                  title, MB_OK | MB_ICONINFORMATION);
}

int run() {
    const outputs::gdi::SaverRun run = outputs::gdi::read_saver_arguments(app::platform::arguments(0, nullptr));
    using Mode = outputs::gdi::SaverRun::Mode;
    if (run.mode == Mode::Refused) {
        ::MessageBoxW(nullptr, wide("starlit-advert.scr: " + run.why).c_str(), title, MB_OK | MB_ICONERROR);
        return 2;
    }
    if (run.mode == Mode::Settings) {
        about(run.window);
        return 0;
    }
    std::unique_ptr<outputs::Output> saver(
        outputs::gdi::new_saver_output({run.mode == Mode::Preview, run.window}));
    if (!saver) throw std::bad_alloc();
    machine::boot(app::advert_settings(saver.get(), display::refresh_rate, std::nullopt, std::nullopt));
    process::on_end_signals(machine::request_end);
    const int status = app::run_advert({true, {}});
    // Full screen, windows that could not open say why in a box (a preview leaves its dialog be).
    if (const std::string& why = machine::why_outputs_did_not_open(); !why.empty() && run.mode == Mode::FullScreen) {
        ::MessageBoxW(nullptr, wide("starlit-advert.scr: " + why).c_str(), title, MB_OK | MB_ICONERROR);
    }
    return status;
}

}  // namespace

int main() {
    process::open_standard_descriptors();
    process::install_signals();
    try {
        return run();
    } catch (...) {
        process::end_for(std::current_exception());
    }
}
