// AtomicFile on Windows (see atomic_file.hpp): a new name or an existing file is written into a
// temporary file beside it, put in its place only once everything is written and flushed
// (ReplaceFileW over an existing file, which keeps its attributes and security; MoveFileExW
// for a new one), and removed on every other ending. Names are UTF-8, as on every platform, and
// go through the wide API whole (GetFullPathNameW, with the \\?\ prefix, so that a name longer
// than MAX_PATH works). A device (NUL) or a named pipe is written into in place; the console is
// refused, as a terminal is.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "display/cp437.hpp"
#include "outputs/files/atomic_file.hpp"
#include "outputs/files/atomic_file_platform.hpp"
#include "process/process.hpp"

namespace outputs {
namespace {

using atomic_file_platform::cannot_write;
using display::printable_name;

// The system's error as errno says it, so that the messages read as on POSIX.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY: return EINVAL;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_NO_DATA:
        case ERROR_BROKEN_PIPE: return EPIPE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        default: return EIO;
    }
}

std::wstring wide(const std::string& utf8) {
    const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string utf8(const std::wstring& text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The whole name, in the form that lifts MAX_PATH: C:\dir\file as \\?\C:\dir\file, a share's
// \\server\share\file as \\?\UNC\server\share\file; a device (\\.\NUL) as it is. Empty when the
// name cannot be made whole (errno says why).
std::wstring whole_name(const std::wstring& name) {
    const DWORD n = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        errno = errno_of(::GetLastError());
        return {};
    }
    std::wstring full(n, L'\0');
    const DWORD got = ::GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
    full.resize(got);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool is_device(const std::wstring& whole) { return whole.rfind(L"\\\\.\\", 0) == 0; }

// Six letters for a temporary name, different in every try.
std::wstring random_letters() {
    static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::GetCurrentProcessId())};
    static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::wstring out(6, L'x');
    for (wchar_t& c : out) c = letters[generator() % (sizeof letters / sizeof letters[0] - 1)];
    return out;
}

// A descriptor of the C library's for `h`, which it then owns; -1, with `h` closed, when none is left.
int descriptor_of(HANDLE h, int flags) {
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) ::CloseHandle(h);
    return fd;
}

}  // namespace

namespace atomic_file_platform {

const char* const terminal_name = "console";
const std::size_t in_place_slice = 4096;

void close_descriptor(int fd) { ::_close(fd); }

int flush_to_disk(std::FILE* stream) {
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)))) ? 0 : errno_of(::GetLastError());
}

}  // namespace atomic_file_platform

void AtomicFile::open_named() {
    const std::wstring name = wide(target_);
    if (name.empty()) {
        error_ = "cannot write " + printable_name(target_) + ": the name is not UTF-8";
        return;
    }
    const std::wstring whole = whole_name(name);
    if (whole.empty()) {
        error_ = cannot_write(target_, errno);
        return;
    }
    if (is_device(whole)) {
        file_ = utf8(whole);
        open_in_place(0);
        return;
    }
    const std::size_t slash = whole.find_last_of(L'\\');
    directory_ = utf8(whole.substr(0, slash));
    file_ = utf8(whole.substr(slash + 1));
    const DWORD attributes = ::GetFileAttributesW(whole.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_PATH_NOT_FOUND) {
            error_ = "cannot write " + printable_name(target_) + ": no directory " + printable_name(utf8(whole.substr(4, slash - 4)));
        } else if (error != ERROR_FILE_NOT_FOUND) {
            error_ = cannot_write(target_, errno_of(error));
        } else {
            open_temporary(nullptr);
        }
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error_ = printable_name(target_) + " is a directory";
        return;
    }
    open_temporary(nullptr);
}

bool AtomicFile::open_in_place(int) {
    const HANDLE h = ::CreateFileW(wide(file_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = cannot_write(target_, errno_of(::GetLastError()));
        return false;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(h, &mode)) {
        error_ = "will not write into the console " + printable_name(target_) + ": the file's bytes are no text; name a file";
        ::CloseHandle(h);
        return false;
    }
    const int fd = descriptor_of(h, _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        error_ = cannot_write(target_, EMFILE);
        return false;
    }
    in_place_ = take_stream(fd);
    return in_place_;
}

// Standard output's descriptor, its bytes as they are.
int AtomicFile::own_standard_output() {
    const int fd = ::_dup(1);
    if (fd < 0) {
        error_ = cannot_write(target_, errno);
        return -1;
    }
    ::_setmode(fd, _O_BINARY);
    return fd;
}

bool AtomicFile::open_temporary(const struct ::stat*) {
    // "NAME.XXXXXX.part" beside the target: the same volume, so that it can be put in place.
    const std::wstring directory = wide(directory_), file = wide(file_);
    HANDLE h = INVALID_HANDLE_VALUE;
    std::wstring hidden;
    DWORD error = 0;
    for (int tries = 0; h == INVALID_HANDLE_VALUE && tries < 100; ++tries) {
        hidden = directory + L"\\" + file + L"." + random_letters() + L".part";
        h = ::CreateFileW(hidden.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        error = ::GetLastError();
        if (h == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        error_ = cannot_write(target_, errno_of(error));
        return false;
    }
    temporary_ = utf8(hidden);
    // Removed however the program ends (see process/process.hpp).
    slot_ = process::remember_temporary(temporary_);
    const int fd = descriptor_of(h, _O_BINARY | _O_RDWR);
    if (fd < 0) {
        error_ = cannot_write(target_, EMFILE);
        return false;
    }
    return take_stream(fd);
}

void AtomicFile::remove_temporary() { ::DeleteFileW(wide(temporary_).c_str()); }

// Over an existing file ReplaceFileW keeps what the file was (its attributes, its security);
// where that cannot be (a new name, a file system that has no such replacement), the temporary
// file is moved over it in one step.
int AtomicFile::put_in_place() {
    const std::wstring temporary = wide(temporary_), final_name = wide(directory_ + "\\" + file_);
    if (!::ReplaceFileW(final_name.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) &&
        !::MoveFileExW(temporary.c_str(), final_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return errno_of(::GetLastError());
    }
    return 0;
}

}  // namespace outputs
