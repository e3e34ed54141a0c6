// Loaded into the program by a test (LD_PRELOAD): a terminal that cannot be opened again by any
// name, as in a container without /dev/pts. ttyname finds none, and neither /dev/pts nor /proc's
// links to the descriptors open.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace {

bool refused(const char* path) {
    return path && (!std::strncmp(path, "/proc/self/fd/", 14) || !std::strncmp(path, "/dev/pts/", 9));
}

int open_unless_refused(const char* real_name, const char* path, int flags, int mode) {
    if (refused(path)) {
        errno = ENOENT;
        return -1;
    }
    using Open = int (*)(const char*, int, ...);
    const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, real_name));
    return real(path, flags, mode);
}

}  // namespace

extern "C" {

char* ttyname(int) noexcept {
    errno = ENODEV;
    return nullptr;
}

int ttyname_r(int, char*, size_t) noexcept { return ENODEV; }

int open(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(more, int) : 0;
    va_end(more);
    return open_unless_refused("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(more, int) : 0;
    va_end(more);
    return open_unless_refused("open64", path, flags, mode);
}
}
