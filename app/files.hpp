#pragma once
// The files the options name (the screenshot, the recording), the same on every platform: opened
// before anything is shown, finished at the end, each message led by the option that named it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "outputs/files/file_output.hpp"
#include "outputs/progress/progress_output.hpp"

namespace app {

// A message on standard error, led by the option it is about; bounded, as every message there: a
// terminal that does not read keeps no file from being finished nor the program from ending.
void tell(const char* option, const std::string& why);

// A file the options name, and the option that named it, which its messages begin with.
struct NamedFile {
    const char* option;
    std::unique_ptr<outputs::FileOutput> output;
    std::string path;
    bool recording;
};

// The files the options name, opened before anything is shown, so that a name that cannot be
// written fails at once (status 2). Those opened before one that fails are closed again: their
// temporary files go. `refused` is the status to end with when a file cannot be opened: 2 for its
// name, 1 when what writes it cannot start.
std::optional<std::vector<NamedFile>> open_files(const Options& o, int& refused);

// Whether two names given for files name the same one.
bool same_file(const std::string& a, const std::string& b);

// Finishes the files; one that cannot be finished turns a run that went well into status 1. A
// progress line is replaced by its summary once the recording is in place.
int finish_files(std::vector<NamedFile>& files, int status, outputs::ProgressOutput* progress);

}  // namespace app
