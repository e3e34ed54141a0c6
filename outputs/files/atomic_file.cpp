#include "outputs/files/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace outputs {
namespace {

std::string directory_of(const std::string& target) {
    const std::filesystem::path parent = std::filesystem::path(target).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    // mkstemp makes a new file of our own, so no other file is ever followed or overwritten.
    std::string hidden = ".";
    hidden += std::filesystem::path(target_).filename().string();
    hidden += ".XXXXXX";
    std::string name = (std::filesystem::path(directory_of(target_)) / hidden).string();
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        error_ = "cannot write " + target_ + ": " + std::strerror(errno);
        return;
    }
    // mkstemp makes the file private; the finished file gets the usual mode for new files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    fchmod(fd, 0666 & ~mask);
    temporary_ = name;
    stream_ = fdopen(fd, "wb");
    if (!stream_) {
        error_ = "cannot write " + target_ + ": " + std::strerror(errno);
        ::close(fd);
    }
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::string AtomicFile::commit() {
    if (!stream_) return error_;
    const bool written = std::fflush(stream_) == 0 && fsync(fileno(stream_)) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) return "cannot write " + target_ + ": " + std::strerror(errno);
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        return "cannot write " + target_ + ": " + std::strerror(errno);
    }
    temporary_.clear();
    return {};
}

std::string check_writable(const std::string& target) {
    if (target.empty()) return "an empty file name";
    std::error_code ec;
    if (std::filesystem::is_directory(target, ec)) return target + " is a directory";
    const std::string dir = directory_of(target);
    if (!std::filesystem::is_directory(dir, ec)) return "cannot write " + target + ": no directory " + dir;
    if (::access(dir.c_str(), W_OK) != 0) return "cannot write " + target + ": " + std::strerror(errno);
    return {};
}

}  // namespace outputs
