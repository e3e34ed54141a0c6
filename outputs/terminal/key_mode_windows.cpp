// Standard input's console taken for keys on Windows (see key_mode.hpp): its input mode without
// line editing and echo (and, raw, without Ctrl+C as a control event, so that it is the key 3),
// put back as it was on every ending; its key events read as the bytes a terminal sends for
// them: a character in UTF-8 (after ESC with Alt), the cursor, editing and function keys as
// xterm's sequences, which the key decoder reads as on any terminal. Events that are no key
// (focus, mouse, the buffer's size, a key let go, Shift alone) are taken out and dropped.
#include <windows.h>

#include <string>

#include "outputs/terminal/key_mode.hpp"
#include "outputs/terminal/key_mode_platform.hpp"
#include "process/terminal.hpp"

namespace outputs {
namespace {

DWORD saved_mode = 0;
DWORD taken_mode = 0;

// The bytes of a key event read but not yet handed out, one at a time; and the first half of a
// character outside the Basic Multilingual Plane.
std::string pending;
std::size_t pending_at = 0;
wchar_t high_surrogate = 0;

HANDLE input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

std::string utf8_of(const wchar_t* wide, int n) {
    char bytes[8];
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, n, bytes, sizeof bytes, nullptr, nullptr);
    return std::string(bytes, size > 0 ? static_cast<std::size_t>(size) : 0);
}

// The sequence xterm sends for a key that types no character; empty for one it sends none for.
const char* sequence_of(WORD key) {
    switch (key) {
        case VK_UP: return "\x1b[A";
        case VK_DOWN: return "\x1b[B";
        case VK_RIGHT: return "\x1b[C";
        case VK_LEFT: return "\x1b[D";
        case VK_HOME: return "\x1b[H";
        case VK_END: return "\x1b[F";
        case VK_INSERT: return "\x1b[2~";
        case VK_DELETE: return "\x1b[3~";
        case VK_PRIOR: return "\x1b[5~";
        case VK_NEXT: return "\x1b[6~";
        case VK_F1: return "\x1bOP";
        case VK_F2: return "\x1bOQ";
        case VK_F3: return "\x1bOR";
        case VK_F4: return "\x1bOS";
        case VK_F5: return "\x1b[15~";
        case VK_F6: return "\x1b[17~";
        case VK_F7: return "\x1b[18~";
        case VK_F8: return "\x1b[19~";
        case VK_F9: return "\x1b[20~";
        case VK_F10: return "\x1b[21~";
        case VK_F11: return "\x1b[23~";
        case VK_F12: return "\x1b[24~";
        default: return "";
    }
}

// The bytes one input event stands for; empty for an event that is no key typed.
std::string bytes_of(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return {};
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    std::string once;
    const wchar_t c = key.uChar.UnicodeChar;
    if (c >= 0xD800 && c < 0xDC00) {
        high_surrogate = c;
        return {};
    }
    if (c >= 0xDC00 && c < 0xE000) {
        const wchar_t pair[2] = {high_surrogate, c};
        once = high_surrogate ? utf8_of(pair, 2) : "";
        high_surrogate = 0;
    } else if (c != 0) {
        once = utf8_of(&c, 1);
    } else {
        once = sequence_of(key.wVirtualKeyCode);
    }
    if (once.empty()) return {};
    // Alt with a key is ESC before it, as terminals send it; AltGr (Ctrl and the right Alt)
    // types characters of its own.
    const DWORD state = key.dwControlKeyState;
    const bool alt_gr = (state & RIGHT_ALT_PRESSED) && (state & LEFT_CTRL_PRESSED);
    if (c != 0 && (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) && !alt_gr) once = "\x1b" + once;
    std::string out;
    for (WORD i = 0; i < (key.wRepeatCount ? key.wRepeatCount : 1); ++i) out += once;
    return out;
}

// Reads the events that wait, up to the first key typed, whose bytes become pending; true when
// there are pending bytes.
bool take_events() {
    if (pending_at < pending.size()) return true;
    pending.clear(), pending_at = 0;
    const HANDLE in = input();
    DWORD count = 0;
    while (::GetNumberOfConsoleInputEvents(in, &count) && count > 0) {
        INPUT_RECORD record{};
        DWORD read = 0;
        if (!::ReadConsoleInputW(in, &record, 1, &read) || read == 0) return false;
        pending = bytes_of(record);
        if (!pending.empty()) return true;
    }
    return false;
}

}  // namespace

namespace key_mode_platform {

std::string keep_and_take(KeyMode mode) {
    if (!::GetConsoleMode(input(), &saved_mode)) return "standard input is not a console";
    DWORD off = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    if (mode == KeyMode::Raw) off |= ENABLE_PROCESSED_INPUT;
    taken_mode = saved_mode & ~off;
    if (!::SetConsoleMode(input(), taken_mode)) return "cannot set the console's input mode";
    return {};
}

void put_back() { ::SetConsoleMode(input(), saved_mode); }

void take_again() { ::SetConsoleMode(input(), taken_mode); }

}  // namespace key_mode_platform

// A console has no background: a program started from it has its keys.
bool keys_can_be_taken() { return process::is_terminal(0); }

void drop_typed_keys() {
    ::FlushConsoleInputBuffer(input());
    pending.clear(), pending_at = 0;
}

int read_standard_input(int timeout_ms, bool*) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        if (take_events()) return static_cast<unsigned char>(pending[pending_at++]);
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return -1;
        if (::WaitForSingleObject(input(), static_cast<DWORD>(deadline - now)) != WAIT_OBJECT_0) return -1;
    }
}

// Looked at without taking anything, so that keys not read stay in the console for the shell.
bool standard_input_waiting() {
    if (pending_at < pending.size()) return true;
    INPUT_RECORD records[64];
    DWORD read = 0;
    if (!::PeekConsoleInputW(input(), records, 64, &read)) return false;
    for (DWORD i = 0; i < read; ++i) {
        const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
        if (records[i].EventType == KEY_EVENT && key.bKeyDown && (key.uChar.UnicodeChar || *sequence_of(key.wVirtualKeyCode)))
            return true;
    }
    return false;
}

}  // namespace outputs
