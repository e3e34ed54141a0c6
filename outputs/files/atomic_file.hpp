#pragma once
// The files the program writes (recordings, screenshots), opened before the animation so that a
// name that cannot be written fails at once.
//
// A new name or an existing regular file is written whole or not at all: the bytes go to a
// temporary file beside the target, renamed over it only once everything is written and flushed,
// so nothing half-written ever stands under the target's name; an existing file keeps its mode
// (less setuid, setgid and sticky) and, where the caller may give it, its owner and group.
// A FIFO or a character device (`--record /dev/stdout | ...`, /dev/null) is written into in place
// and never replaced, and so is "-", standard output; a terminal is not (a recording is no text).
// A directory, a socket, a block device, a FIFO that nobody reads, a name too long for its file
// system or a directory that cannot be written is refused.
//
// Everything happens relative to the target's directory, opened once, a part of its name at a
// time: a symbolic link anywhere in the name is followed only as the kernel's protected-symlinks
// rule would follow it (in a sticky world-writable directory such as /tmp, only a link of the
// caller or of the directory's owner), whatever the kernel's own setting, so a link another user
// planted never makes the program write where that user cannot.
//
// Every ending signal and crash removes the temporary file (see process/process.hpp); only SIGKILL
// can leave one.
//
// On Windows (atomic_file_windows.cpp) the same holds through the wide API: the temporary file is
// put in place with ReplaceFileW or MoveFileExW, a name is made whole (\\?\ and all, so that it
// may be longer than MAX_PATH), NUL and a named pipe are written in place and the console is
// refused as a terminal is.
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace outputs {

class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();  // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Whether the file is open; when not, error() says why, in words for the user.
    bool ok() const { return stream_ != nullptr; }
    const std::string& error() const { return error_; }
    std::FILE* stream() { return stream_; }

    // Whether the bytes go straight into a FIFO or a device: such a stream cannot seek.
    bool in_place() const { return in_place_; }

    // Writes `size` bytes. Into a FIFO or a device as its reader takes them, in slices that never
    // wait beyond the room poll says there is: a slow reader holds the program up for as long as
    // the advert runs, as it must, but once the advert has been asked to end (a signal, a closed
    // window, a terminal that hung up: process/end_request.hpp), half a second in which the reader
    // takes nothing gives the file up, so that the program can end (process/writer.hpp writes).
    // Else through the stream. False once a write has failed; write_error() then says why, in
    // words for the user.
    bool write(const void* bytes, std::size_t size);
    const std::string& write_error() const { return write_error_; }

    // The bytes written so far (those still buffered too), or -1 when a stream cannot tell (a FIFO).
    long long written() const { return stream_ ? static_cast<long long>(::ftello(stream_)) : -1; }

    // Flushes, closes and renames into place. Returns the empty string, or what went wrong.
    std::string commit();

private:
    // Shared by every platform (atomic_file.cpp).
    void open_standard_output();
    // Writes through `fd` from now on; false, with the error said and `fd` closed, when it cannot.
    bool take_stream(int fd);
    bool write_in_place(const char* bytes, std::size_t size);

    // Each platform's (atomic_file_posix.cpp, atomic_file_windows.cpp), each false or -1 with the
    // error said.
    void open_named();                              // a name: a new or a regular file, a FIFO, a device
    bool open_in_place(int flags);
    int own_standard_output();                      // standard output's own descriptor
    bool open_temporary(const struct ::stat* old);  // `old`: the file it replaces, if any
    int put_in_place();                             // the temporary file renamed over the target: 0 or the errno
    void remove_temporary();

    std::string target_, error_, write_error_;
    std::string directory_;                // the directory the file is written in, as named
    std::string file_;                     // the final name inside it (the file a link names)
    std::string temporary_;                // the temporary file's name inside it, while it stands
    int directory_fd_ = -1;                // the directory, opened with O_PATH
    std::FILE* stream_ = nullptr;
    bool in_place_ = false;
    bool follow_ = false;                  // file_ is a link that may be followed to a FIFO or device
    int slot_ = -1;  // in the list of temporary files a crash removes
};

}  // namespace outputs
