// Starts a program as the Start menu and Explorer do: start_from_menu PROGRAM [ARGUMENT...] runs
// it from a program with no console of its own and hands it no handle, so that Windows gives a
// console program a new console of its own; waits for it and ends with its status.
#include <windows.h>

#include <string>

int main() {
    // The command line after this program's own name, as it was given.
    const wchar_t* line = GetCommandLineW();
    bool quoted = false;
    while (*line && (quoted || (*line != L' ' && *line != L'\t'))) {
        if (*line == L'"') quoted = !quoted;
        ++line;
    }
    while (*line == L' ' || *line == L'\t') ++line;
    std::wstring command = line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return 120;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 121;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}
