/*
 * Supplies the Win32 plumbing that GDI windows use around their own procedures: process-wide DPI
 * setup, class registration, icons, message pumping and UTF-8 conversion. DPI awareness has to be
 * settled before any window exists, and a class registered before a window is created from it;
 * then the icon can be sent to that window and messages pumped repeatedly. Static variables keep
 * the DPI step and the icons to one run per process.
 */
#include "outputs/gdi_window/window_class.hpp"

#include <cstdint>
#include <vector>

#include "outputs/window/window_icon.hpp"

namespace outputs::gdi {
namespace {

// An icon from the small design at `size` pixels, with its alpha.
HICON icon_of_size(int size) {
    const std::vector<std::uint8_t> rgba = small_icon_rgba(size);
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size;  // top-down, as the design's rows come
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00ff0000;
    header.bV5GreenMask = 0x0000ff00;
    header.bV5BlueMask = 0x000000ff;
    header.bV5AlphaMask = 0xff000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits) {
        if (colour) DeleteObject(colour);
        return nullptr;
    }
    auto* out = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0; i < static_cast<std::size_t>(size) * size; ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        // The design's bytes come as R, G, B, A, while the masks above want alpha in the top byte
        // and blue in the lowest: bytes 11 22 33 44 (hex) become 0x44112233.
        out[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour;
    info.hbmMask = mask;
    HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
    // CreateIconIndirect copies both bitmaps, so they are deleted here whether or not the icon was
    // made.
    DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return icon;
}

}  // namespace

void use_device_pixels() {
    static bool done = false;
    if (done) return;
    done = true;
    // Looked up, as Windows 7 and 8 lack the per-monitor call.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    using PerMonitor = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    if (auto per_monitor = reinterpret_cast<PerMonitor>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")))) {
        // A refusal falls through to the system-wide setting below.
        if (per_monitor(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return;
    }
    SetProcessDPIAware();
}

bool register_window_class(const wchar_t* name, WNDPROC procedure, bool arrow) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // A name already registered counts as success, and the procedure and cursor passed with it are
    // then ignored.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), name, &existing)) return true;
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = arrow ? LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)) : nullptr;
    c.hbrBackground = nullptr;  // the picture paints every pixel, black around it too
    c.lpszClassName = name;
    return RegisterClassExW(&c) != 0;
}

void set_program_icon(HWND window) {
    // Made on the first call and shared by the windows that follow, so no window may destroy them.
    static HICON large = icon_of_size(48), small = icon_of_size(16);
    if (large) SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
    if (small) SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

bool take_messages() {
    MSG message;
    bool quit = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            quit = true;
            // WM_QUIT has no window to go to. The loop goes on to empty the queue, and since the
            // message is now removed, only this call reports it.
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !quit;
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call only measures: two UTF-8 bytes for "é" give n = 1. With the length passed
    // explicitly, no terminator is counted.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

}  // namespace outputs::gdi
