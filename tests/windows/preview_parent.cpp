// A window for the screensaver's preview to draw in, as the Screen Saver settings dialog hands
// one to `starlit-advert.scr /p HWND`: preview_parent WIDTH HEIGHT CLOSE_FILE opens a window
// titled "Preview parent" whose inside is WIDTH by HEIGHT, writes its handle in decimal on
// standard output, and destroys it (its children with it) once CLOSE_FILE exists, as the dialog
// does when it closes, writing first a line for each window inside it ("child CLASS WxH"); it
// gives up after a minute.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring close_file;
ULONGLONG opened_at = 0;

BOOL CALLBACK tell_child(HWND child, LPARAM) {
    wchar_t name[256] = L"";
    GetClassNameW(child, name, 256);
    RECT r{};
    GetClientRect(child, &r);
    std::printf("child %ls %ldx%ld\n", name, r.right - r.left, r.bottom - r.top);
    return TRUE;
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_TIMER:
        if (GetFileAttributesW(close_file.c_str()) != INVALID_FILE_ATTRIBUTES || GetTickCount64() > opened_at + 60000) {
            KillTimer(window, 1);
            EnumChildWindows(window, tell_child, 0);
            std::fflush(stdout);
            DestroyWindow(window);
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        FillRect(dc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(window, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: preview_parent WIDTH HEIGHT CLOSE_FILE\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const std::string name = argv[3];
    close_file.assign(name.begin(), name.end());
    SetProcessDPIAware();
    WNDCLASSW c{};
    c.lpfnWndProc = procedure;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"PreviewParent";
    RegisterClassW(&c);
    RECT r{0, 0, width, height};
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    AdjustWindowRect(&r, style, FALSE);
    HWND window = CreateWindowW(L"PreviewParent", L"Preview parent", style, 40, 40, r.right - r.left, r.bottom - r.top,
                                nullptr, nullptr, c.hInstance, nullptr);
    if (!window) return 1;
    opened_at = GetTickCount64();
    ShowWindow(window, SW_SHOW);
    SetTimer(window, 1, 50, nullptr);
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
