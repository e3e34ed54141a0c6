/*
 * Turns the screenshot and recording options into open outputs, tells whether two names lead to
 * one file, and finishes the outputs at the end. The caller owns the list that opening returns and
 * hands it back for finishing. Outputs report failure as a non-empty string, which goes to
 * standard error behind the option's name.
 */
#include "app/files.hpp"

#include <filesystem>
#include <system_error>

#include "process/writer.hpp"

namespace app {
namespace {

// The file a name given for writing ends up as: links followed (a dangling one too, as a new file
// is written where it points), dots and the working directory taken out. Names are UTF-8 on
// every platform.
std::filesystem::path file_written(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path path = fs::absolute(fs::u8path(name), error);
    // The limit ends a circle of links, such as a to b and b to a; the path reached by then is
    // used.
    for (int links = 0; links < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++links) {
        const fs::path to = fs::read_symlink(path, error);
        if (error) break;
        // A relative target counts from the link's own directory: /a/link to ../b/f becomes
        // /a/../b/f.
        path = to.is_absolute() ? to : path.parent_path() / to;
    }
    // The file may not exist yet, so only the existing leading part has to resolve; on an error
    // the path is tidied as text alone.
    const fs::path full = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : full;
}

// The size of the finished recording: the file's, or the bytes counted for a stream.
long long recorded_size(const std::string& path, long long counted) {
    std::error_code error;
    const std::filesystem::path file = std::filesystem::u8path(path);
    if (!std::filesystem::is_regular_file(file, error)) return counted;
    const auto size = std::filesystem::file_size(file, error);
    return error ? counted : static_cast<long long>(size);
}

}  // namespace

void tell(const char* option, const std::string& why) {
    const std::string line = std::string("starlit-advert: ") + option + ": " + why + "\n";
    process::write_to_reader(2, line.data(), line.size(), process::for_a_message);
}

std::optional<std::vector<NamedFile>> open_files(const Options& o, int& refused) {
    std::vector<std::pair<const char*, outputs::FileRequest>> requests;
    if (o.screenshot) requests.push_back({"--screenshot", {*o.screenshot, outputs::FileFormat::Png, {320, 200}, 0, false, {}}});
    if (o.record) {
        const outputs::FileFormat format = *outputs::recording_format(*o.record, o.record_format);
        const std::string path =
            outputs::is_standard_output(*o.record) ? std::string(outputs::standard_output) : *o.record;
        const outputs::RecordSize size = outputs::record_size(format, o.record_scale, o.record_exact);
        requests.push_back({"--record", {path, format, size, o.fps, o.display != DisplayChoice::None, o.record_codec}});
    }
    std::vector<NamedFile> files;
    for (const auto& [option, request] : requests) {
        files.push_back({option, outputs::open_file_output(request), request.path,
                         outputs::is_recording(request.format)});
        // The output is stored before its error is read, so returning here destroys it together
        // with those opened earlier.
        if (const std::string& why = files.back().output->error(); !why.empty()) {
            tell(option, why);
            refused = files.back().output->name_refused() ? 2 : 1;
            return std::nullopt;
        }
    }
    return files;
}

bool same_file(const std::string& a, const std::string& b) { return a == b || file_written(a) == file_written(b); }

int finish_files(std::vector<NamedFile>& files, int status, outputs::ProgressOutput* progress) {
    for (NamedFile& file : files) {
        // Taken before finishing, as the fallback when the path is no regular file or its size
        // cannot be read.
        const long long counted = file.output->bytes_so_far();
        if (const std::string why = file.output->finish(); !why.empty()) {
            tell(file.option, why);
            // An earlier non-zero status is kept, and the loop goes on so that the remaining files
            // are still finished.
            if (status == 0) status = 1;
        } else if (progress && file.recording) {
            progress->finish(recorded_size(file.path, counted));
        }
    }
    return status;
}

}  // namespace app
