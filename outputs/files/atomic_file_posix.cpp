// AtomicFile on POSIX (see atomic_file.hpp): everything relative to the target's directory, opened
// a part at a time, links followed only where the kernel's protected-symlinks rule would; the
// temporary file made with O_EXCL and renamed over the target.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "display/cp437.hpp"
#include "outputs/files/atomic_file.hpp"
#include "outputs/files/atomic_file_platform.hpp"
#include "process/process.hpp"

namespace outputs {

namespace atomic_file_platform {

const char* const terminal_name = "terminal";
const std::size_t in_place_slice = PIPE_BUF;

void close_descriptor(int fd) { ::close(fd); }

int flush_to_disk(std::FILE* stream) { return ::fsync(fileno(stream)) == 0 ? 0 : errno; }

}  // namespace atomic_file_platform

namespace {

using atomic_file_platform::cannot_write;
using display::printable_name;

// The directory part and the last part of a name ("." for a name that ends in a slash).
std::pair<std::string, std::string> split_name(const std::string& name) {
    const std::filesystem::path path(name);
    const std::string parent = path.parent_path().string();
    std::string file = path.filename().string();
    return {parent.empty() ? std::string(".") : parent, file.empty() ? std::string(".") : file};
}

// Whether the kernel's protected-symlinks rule lets the caller follow a link owned by
// `link_owner` in the directory `dir`: anywhere but in a sticky directory that others can write,
// and there only the caller's own links and those of the directory's owner.
bool may_follow(uid_t link_owner, const struct stat& dir) {
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link_owner == ::geteuid() || link_owner == dir.st_uid;
}

// Opens the directory `path` with O_PATH one part at a time, so that each symbolic link on the
// way is held to may_follow() whatever the kernel's own setting: -1 with errno set when it cannot,
// with errno EPERM and `refused` the link's owner when a link is not followed.
int open_directory(const std::string& path, uid_t& refused) {
    std::deque<std::string> parts;
    auto push_parts = [&parts](const std::string& p, bool front) {
        std::vector<std::string> found;
        for (std::size_t at = 0; at <= p.size();) {
            const std::size_t slash = std::min(p.find('/', at), p.size());
            if (slash > at) found.push_back(p.substr(at, slash - at));
            at = slash + 1;
        }
        if (front) {
            parts.insert(parts.begin(), found.begin(), found.end());
        } else {
            parts.insert(parts.end(), found.begin(), found.end());
        }
    };
    int fd = ::open(!path.empty() && path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    push_parts(path, false);
    for (int links = 0; fd >= 0 && !parts.empty();) {
        const std::string part = parts.front();
        parts.pop_front();
        if (part == ".") continue;
        struct stat st {};
        if (::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return ::close(fd), -1;
        if (S_ISLNK(st.st_mode)) {
            struct stat dir {};
            if (::fstat(fd, &dir) != 0) return ::close(fd), -1;
            if (!may_follow(st.st_uid, dir)) {
                refused = st.st_uid;
                ::close(fd);
                errno = EPERM;
                return -1;
            }
            std::string link(PATH_MAX, '\0');
            const ssize_t n = ::readlinkat(fd, part.c_str(), link.data(), link.size());
            if (++links > 40 || n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
                ::close(fd);
                errno = n < 0 ? errno : ELOOP;
                return -1;
            }
            link.resize(static_cast<std::size_t>(n));
            push_parts(link, true);
            if (link[0] == '/') {
                ::close(fd);
                fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            }
            continue;
        }
        const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Six letters for a temporary name, different in every try.
std::string random_letters() {
    static std::mt19937_64 generator{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out(6, 'x');
    for (char& c : out) c = letters[generator() % (sizeof letters - 1)];
    return out;
}

}  // namespace

void AtomicFile::open_named() {
    // Through a symbolic link to a file, the file is replaced and the link kept; each link is read
    // relative to the directory it stands in, and followed only where the kernel would.
    std::tie(directory_, file_) = split_name(target_);
    struct stat st {};
    for (int links = 0;; ++links) {
        if (directory_fd_ >= 0) ::close(directory_fd_);
        uid_t refused = 0;
        directory_fd_ = open_directory(directory_, refused);
        if (directory_fd_ < 0) {
            if (errno == EPERM) {
                error_ = "will not write " + printable_name(target_) + ": a directory on the way to it is a symbolic link of "
                         "another user (uid " + std::to_string(refused) + ") in a sticky directory that others can "
                         "write; remove the link, or name another file";
            } else {
                error_ = errno == ENOENT || errno == ENOTDIR
                             ? "cannot write " + printable_name(target_) + ": no directory " + printable_name(directory_)
                             : cannot_write(target_, errno);
            }
            return;
        }
        if (::fstatat(directory_fd_, file_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                error_ = cannot_write(target_, errno);
                return;
            }
            open_temporary(nullptr);
            return;
        }
        if (!S_ISLNK(st.st_mode)) break;
        struct stat dir {};
        if (::fstatat(directory_fd_, "", &dir, AT_EMPTY_PATH) != 0) {
            error_ = cannot_write(target_, errno);
            return;
        }
        if (!may_follow(st.st_uid, dir)) {
            error_ = "will not write " + printable_name(target_) + ": " +
                     (links ? "a link on the way to it" : std::string("it")) + " is a symbolic link of another user (uid " +
                     std::to_string(st.st_uid) + ") in a sticky directory that others can write; remove the link, or name another file";
            return;
        }
        // A link to a FIFO or a device (/dev/stdout, whose /proc link names no path) is written
        // through, where it points.
        struct stat pointed {};
        if (::fstatat(directory_fd_, file_.c_str(), &pointed, 0) == 0 && (S_ISFIFO(pointed.st_mode) || S_ISCHR(pointed.st_mode))) {
            follow_ = true;
            st = pointed;
            break;
        }
        if (links >= 40) {
            error_ = cannot_write(target_, ELOOP);
            return;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(directory_fd_, file_.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
            error_ = cannot_write(target_, n < 0 ? errno : ENAMETOOLONG);
            return;
        }
        link.resize(static_cast<std::size_t>(n));
        const auto [link_dir, link_file] = split_name(link);
        directory_ = (link[0] == '/' ? std::filesystem::path(link_dir)
                                     : std::filesystem::path(directory_) / link_dir).lexically_normal().string();
        file_ = link_file;
    }
    if (S_ISREG(st.st_mode)) {
        open_temporary(&st);
    } else if (S_ISDIR(st.st_mode)) {
        error_ = printable_name(target_) + " is a directory";
    } else if (S_ISFIFO(st.st_mode)) {
        // Without a reader, opening for writing fails at once (ENXIO) rather than waiting.
        if (!open_in_place(O_NONBLOCK) && errno == ENXIO) error_ = "nothing reads from the FIFO " + printable_name(target_);
    } else if (S_ISCHR(st.st_mode)) {
        open_in_place(0);
    } else {
        error_ = printable_name(target_) + " is not a regular file, a FIFO or a character device";
    }
}

bool AtomicFile::open_in_place(int flags) {
    const int fd = ::openat(directory_fd_, file_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | (follow_ ? 0 : O_NOFOLLOW) | flags);
    if (fd < 0) {
        error_ = cannot_write(target_, errno);
        return false;
    }
    // Looked at again once open: the name may have been replaced since.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        error_ = cannot_write(target_, EBUSY);
        ::close(fd);
        errno = EBUSY;
        return false;
    }
    if (::isatty(fd)) {
        error_ = "will not write into the terminal " + printable_name(target_) +
                 ": the file's bytes are no text; name a file, or a pipe (--record /dev/stdout | ...)";
        ::close(fd);
        errno = ENOTTY;
        return false;
    }
    if (flags & O_NONBLOCK) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    in_place_ = take_stream(fd);
    return in_place_;
}

// Standard output's descriptor, which is already the user's to fill, unless it is open for reading only.
int AtomicFile::own_standard_output() {
    const int mode = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (mode >= 0 && (mode & O_ACCMODE) == O_RDONLY) {
        error_ = "cannot write standard output: it is open for reading only";  // 1<file
        return -1;
    }
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) error_ = cannot_write(target_, errno);
    return fd;
}

bool AtomicFile::open_temporary(const struct stat* old) {
    // The name must fit the file system, since it is only created at the end.
    const long name_max = ::fpathconf(directory_fd_, _PC_NAME_MAX);
    const std::size_t longest = name_max > 0 ? static_cast<std::size_t>(name_max) : NAME_MAX;
    if (file_.size() > longest || directory_.size() + 1 + file_.size() >= PATH_MAX) {
        error_ = cannot_write(target_, ENAMETOOLONG);
        return false;
    }
    // ".NAME.XXXXXX", with NAME shortened where the eight added bytes would make it too long.
    const long added = 8;
    const long room = std::max(0L, std::min({static_cast<long>(longest) - added, static_cast<long>(file_.size()),
                                             PATH_MAX - 1 - static_cast<long>(directory_.size() + 1) - added}));
    // O_EXCL makes a new file of our own, so no other file is ever followed or overwritten.
    int fd = -1;
    std::string hidden;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        // Made afresh piece by piece: GCC 12 warns falsely (-Wrestrict) inside libstdc++ for
        // `"." + ...` and for assigning "." to a string that held a name.
        std::string name(1, '.');
        name.append(file_, 0, static_cast<std::size_t>(room));
        name += '.';
        name += random_letters();
        hidden = std::move(name);
        // Open for reading too: a writer may read back what it wrote (an MP4 moves its index first).
        fd = ::openat(directory_fd_, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error_ = cannot_write(target_, errno);
        return false;
    }
    temporary_ = hidden;
    // Removed however the program ends (see process/process.hpp), relative to the same directory.
    slot_ = process::remember_temporary(hidden, directory_fd_);
    // The file is made private: an existing file's owner, group and permissions are kept (root
    // can give it to its owner; others keep a group they belong to), never its setuid, setgid
    // and sticky bits; a new one gets the usual mode for new files.
    mode_t mode = 0;
    if (old) {
        if ((old->st_uid != ::geteuid() || old->st_gid != ::getegid()) && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            [[maybe_unused]] const int group_kept = ::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
        }
        mode = old->st_mode & 0777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    return take_stream(fd);
}

void AtomicFile::remove_temporary() { ::unlinkat(directory_fd_, temporary_.c_str(), 0); }

int AtomicFile::put_in_place() {
    return ::renameat(directory_fd_, temporary_.c_str(), directory_fd_, file_.c_str()) == 0 ? 0 : errno;
}

}  // namespace outputs
