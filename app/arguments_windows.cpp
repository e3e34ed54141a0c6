// The command line on Windows (see main_platform.hpp), in its own file so that every Windows
// program of the build (the screensaver too) reads it the one way: the wide command line,
// converted to UTF-8, since the C library's argv is in the system's code page.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "app/main_platform.hpp"

namespace app::platform {

std::vector<std::string> arguments(int, char**) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> out;
    for (int i = 1; wide && i < count; ++i) {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(n > 0 ? static_cast<std::size_t>(n - 1) : 0, '\0');
        if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
        out.push_back(std::move(arg));
    }
    if (wide) ::LocalFree(wide);
    return out;
}

}  // namespace app::platform
