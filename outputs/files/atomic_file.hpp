#pragma once
// Files written whole or not at all: the bytes go to a temporary file beside the target, which
// is renamed over the target only once everything is written and flushed. Nothing half-written
// ever stands under the target's name.
#include <cstdio>
#include <string>

namespace outputs {

class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();  // removes the temporary file unless commit() succeeded
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool ok() const { return stream_ != nullptr; }
    const std::string& error() const { return error_; }
    std::FILE* stream() { return stream_; }

    // Flushes, closes and renames into place. Returns the empty string, or what went wrong.
    std::string commit();

private:
    std::string target_, temporary_, error_;
    std::FILE* stream_ = nullptr;
};

// Whether a file can be created at `target`. Returns the empty string, or why not.
std::string check_writable(const std::string& target);

}  // namespace outputs
