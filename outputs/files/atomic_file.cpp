#include "outputs/files/atomic_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "process/process.hpp"

namespace outputs {
namespace {

// The temporary file is removed however the program ends (see process/process.hpp).
int remember_temporary(const std::string& name) { return process::remember_temporary(name); }
void forget_temporary(int& slot) { process::forget_temporary(slot); }

std::string directory_of(const std::string& target) {
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string cannot_write(const std::string& target, int error) {
    return "cannot write " + target + ": " + std::strerror(error);
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    if (target_.empty()) {
        error_ = "an empty file name";
        return;
    }
    if (target_ == "-") {
        open_standard_output();
        return;
    }
    // Through a symbolic link to a file, the file is replaced and the link kept.
    std::string name = target_;
    struct stat link {};
    if (::lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(name.c_str(), nullptr), &std::free);
        if (real) name = real.get();
    }
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        if (errno != ENOENT) {
            error_ = cannot_write(target_, errno);
            return;
        }
        open_temporary(name, -1);
    } else if (S_ISREG(st.st_mode)) {
        open_temporary(name, static_cast<int>(st.st_mode & 07777));
    } else if (S_ISDIR(st.st_mode)) {
        error_ = target_ + " is a directory";
    } else if (S_ISFIFO(st.st_mode)) {
        // Without a reader, opening for writing fails at once (ENXIO) rather than waiting.
        if (!open_in_place(O_NONBLOCK) && errno == ENXIO) error_ = "nothing reads from the FIFO " + target_;
    } else if (S_ISCHR(st.st_mode)) {
        open_in_place(0);
    } else {
        error_ = target_ + " is not a regular file, a FIFO or a character device";
    }
}

bool AtomicFile::open_in_place(int flags) {
    const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
    if (fd < 0) {
        error_ = cannot_write(target_, errno);
        return false;
    }
    if (flags & O_NONBLOCK) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    in_place_ = take_stream(fd);
    return in_place_;
}

// "-": standard output, written in place through a descriptor of its own (a pipe, or a file the
// shell opened, which is already the user's to fill). Never a terminal, which binary would fill
// with garbage.
void AtomicFile::open_standard_output() {
    target_ = "standard output";
    if (::isatty(STDOUT_FILENO)) {
        error_ = "standard output is a terminal, and a recording is binary: send it to a file or a pipe "
                 "(--record - > advert.gif, or | another program)";
        return;
    }
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        error_ = cannot_write(target_, errno);
        return;
    }
    in_place_ = take_stream(fd);
}

bool AtomicFile::take_stream(int fd) {
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        error_ = cannot_write(target_, errno);
        ::close(fd);
        return false;
    }
    return true;
}

bool AtomicFile::open_temporary(const std::string& name, int keep_mode) {
    const std::string dir = directory_of(name);
    const std::string file = std::filesystem::path(name).filename().string();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error_ = "cannot write " + target_ + ": no directory " + dir;
        return false;
    }
    // The name must fit the file system, since it is only created at the end.
    const long name_max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    const std::size_t longest = name_max > 0 ? static_cast<std::size_t>(name_max) : NAME_MAX;
    if (file.size() > longest || name.size() >= PATH_MAX) {
        error_ = cannot_write(target_, ENAMETOOLONG);
        return false;
    }
    // ".NAME.XXXXXX", with NAME shortened where the eight added bytes would make it too long.
    const std::string suffix = ".XXXXXX";
    const long added = 1 + static_cast<long>(suffix.size());
    const long room = std::max(0L, std::min({static_cast<long>(longest) - added, static_cast<long>(file.size()),
                                             PATH_MAX - 1 - static_cast<long>(dir.size() + 1) - added}));
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) inside libstdc++ for `"." + ...`.
    std::string hidden = ".";
    hidden.append(file, 0, static_cast<std::size_t>(room));
    hidden += suffix;
    std::string temporary = (std::filesystem::path(dir) / hidden).string();
    // mkstemp makes a new file of our own, so no other file is ever followed or overwritten.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error_ = cannot_write(target_, errno);
        return false;
    }
    temporary_ = temporary;
    slot_ = remember_temporary(temporary_);
    // mkstemp makes the file private: an existing file's mode is kept, a new one gets the usual
    // mode for new files.
    if (keep_mode < 0) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        keep_mode = static_cast<int>(0666 & ~mask);
    }
    ::fchmod(fd, static_cast<mode_t>(keep_mode));
    if (!take_stream(fd)) return false;
    target_real_ = name;
    return true;
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forget_temporary(slot_);
}

std::string AtomicFile::commit() {
    if (!stream_) return error_;
    errno = 0;
    const bool written = std::fflush(stream_) == 0 && (in_place_ || ::fsync(fileno(stream_)) == 0);
    const int write_error = errno;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) return error_ = cannot_write(target_, write_error ? write_error : errno);
    if (in_place_) return {};
    if (std::rename(temporary_.c_str(), target_real_.c_str()) != 0) return error_ = cannot_write(target_, errno);
    temporary_.clear();
    forget_temporary(slot_);
    return {};
}

}  // namespace outputs
