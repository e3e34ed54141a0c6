#pragma once
// What AtomicFile's shared part (atomic_file.cpp: the writes, the commit's order, the messages)
// and each platform's (atomic_file_posix.cpp, atomic_file_windows.cpp, which also define the
// members that open a file and put it in place) give each other.
#include <cstddef>
#include <cstdio>
#include <string>

namespace outputs::atomic_file_platform {

// What a message calls the terminal here: a terminal, or on Windows the console.
extern const char* const terminal_name;
// How much a write in place hands over at a time: a pipe's atomic write.
extern const std::size_t in_place_slice;
// Closes a descriptor that no stream has taken.
void close_descriptor(int fd);
// Puts what the stream's file holds on the disk: 0, or the errno that says why it could not.
int flush_to_disk(std::FILE* stream);

// "cannot write NAME: WHY", WHY said for an errno (the shared part's).
std::string cannot_write(const std::string& target, int error);

}  // namespace outputs::atomic_file_platform
