// AtomicFile's part that is the same on every platform (see atomic_file.hpp): the names it takes,
// standard output, the writes, the commit's order and the messages. How a file is opened, flushed
// to the disk and put in place is each platform's (atomic_file_platform.hpp).
#include "outputs/files/atomic_file.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

#include "display/cp437.hpp"
#include "outputs/files/atomic_file_platform.hpp"
#include "process/process.hpp"
#include "process/terminal.hpp"
#include "process/writer.hpp"

namespace outputs {

namespace atomic_file_platform {

// Names in messages are shown with display::printable_name: no name can drive the terminal, and
// a name reads as it was typed.
std::string cannot_write(const std::string& target, int error) {
    // EPIPE: the pipe's reader closed it (head -c 3000), and SIGPIPE is ignored.
    return "cannot write " + display::printable_name(target) + ": " +
           (error == EPIPE ? "the reader went away" : std::strerror(error));
}

}  // namespace atomic_file_platform

using atomic_file_platform::cannot_write;

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {
    if (target_.empty()) {
        error_ = "an empty file name";
        return;
    }
    if (target_ == "-") {
        open_standard_output();
        return;
    }
    open_named();
}

// "-": standard output, written in place through a descriptor of its own (a pipe, or a file the
// shell opened, which is already the user's to fill). Never a terminal, which binary would fill
// with garbage.
void AtomicFile::open_standard_output() {
    target_ = "standard output";
    if (process::is_terminal(1)) {
        error_ = std::string("standard output is a ") + atomic_file_platform::terminal_name +
                 ", and a recording is binary: send it to a file or a pipe (--record - > advert.gif, or | another program)";
        return;
    }
    const int fd = own_standard_output();
    if (fd >= 0) in_place_ = take_stream(fd);
}

bool AtomicFile::take_stream(int fd) {
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        error_ = cannot_write(target_, errno);
        atomic_file_platform::close_descriptor(fd);
        return false;
    }
    return true;
}

AtomicFile::~AtomicFile() {
    if (stream_) std::fclose(stream_);
    if (!temporary_.empty()) remove_temporary();
    process::forget_temporary(slot_);
    if (directory_fd_ >= 0) atomic_file_platform::close_descriptor(directory_fd_);
}

bool AtomicFile::write(const void* bytes, std::size_t size) {
    if (!stream_ || !write_error_.empty()) return false;
    if (in_place_) return write_in_place(static_cast<const char*>(bytes), size);
    errno = 0;
    if (std::fwrite(bytes, 1, size, stream_) == size) return true;
    write_error_ = cannot_write(target_, errno ? errno : EIO);
    return false;
}

bool AtomicFile::write_in_place(const char* bytes, std::size_t size) {
    // The descriptor blocks (standard output's may be shared with the shell): a pipe's atomic
    // slice at a time, each once there is room, never waits beyond it. A slow reader holds the
    // program up for as long as the advert runs; once it has been asked to end (a signal, a
    // closed window), half a second with nothing taken gives the file up. Every write in place
    // comes here, so the stream holds nothing to flush first.
    const process::WritePolicy as_the_reader_takes{.idle_ms = 500, .slice = atomic_file_platform::in_place_slice,
                                                   .end_gives_up = true};
    const process::Written w = process::write_bounded(::fileno(stream_), bytes, size, as_the_reader_takes);
    if (w.all) return true;
    if (w.error) {
        write_error_ = cannot_write(target_, w.error);
    } else {
        write_error_ = "cannot write ";
        write_error_ += display::printable_name(target_);
        write_error_ += ": nothing reads from it any more";
    }
    return false;
}

std::string AtomicFile::commit() {
    if (!stream_) return error_;
    errno = 0;
    bool written = std::fflush(stream_) == 0;
    int write_error = errno;
    if (written && !in_place_) {
        if (const int error = atomic_file_platform::flush_to_disk(stream_)) written = false, write_error = error;
    }
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!written || !closed) return error_ = cannot_write(target_, write_error ? write_error : errno);
    if (in_place_) return {};
    if (const int error = put_in_place()) return error_ = cannot_write(target_, error);
    temporary_.clear();
    process::forget_temporary(slot_);
    return {};
}

}  // namespace outputs
