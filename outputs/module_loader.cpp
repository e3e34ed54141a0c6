// Finds, checks and loads a module of the program's own (see module_loader.hpp).
#include "outputs/module_loader.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/cp437.hpp"

// The program's own ELF header, placed by the linker: the machine a module must be built for.
extern "C" const ElfW(Ehdr) __ehdr_start;

namespace outputs {
namespace {

std::string program_directory() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.find_last_of('/'));
}

// Whether `dir` is the top of a build folder, where the program is built: CMake's cache is there,
// and an installed program's folder has none.
bool is_build_folder(const std::string& dir) {
    struct stat cache {};
    return ::stat((dir + "/CMakeCache.txt").c_str(), &cache) == 0 && S_ISREG(cache.st_mode);
}

// The one place this program's module is, or empty when the program cannot tell where it is.
std::string module_path(const char* file) {
    const std::string dir = program_directory();
    if (dir.empty()) return {};
    return dir + "/" + (is_build_folder(dir) ? STARLIT_MODULE_DIR_BUILT : STARLIT_MODULE_DIR_INSTALLED) + "/" + file;
}

// Why a file or folder could have been changed by another user, or empty when it could not.
std::string unsafe(const std::string& name, const struct stat& st) {
    const std::string what = (S_ISDIR(st.st_mode) ? "the folder " : "") + name;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return what + " belongs to another user";
    // A sticky folder that others may write (/tmp) lets none of them rename or remove an entry that
    // is not theirs, and the entry below it on the way to the module has been found root's or this
    // user's already: what is below cannot be changed by another user.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) return {};
    if (st.st_mode & S_IWOTH) return what + " is writable by others";
    if (st.st_mode & S_IWGRP) return what + " is writable by its group";
    return {};
}

// The module (a path without links, see realpath) and every folder above it, up to the root.
std::string unsafe_place(const std::string& real) {
    for (std::string path = real;; path = path.substr(0, path.find_last_of('/'))) {
        const std::string name = path.empty() ? "/" : path;
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) return "cannot look at " + name + ": " + std::strerror(errno);
        if (auto why = unsafe(name, st); !why.empty()) return why;
        if (path.empty()) return {};
    }
}

bool within(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

template <class T>
bool read_at(int fd, std::uint64_t offset, T* out, std::size_t count) {
    const std::size_t bytes = count * sizeof(T);
    return ::pread(fd, out, bytes, static_cast<off_t>(offset)) == static_cast<ssize_t>(bytes);
}

// What is wrong with the module's file as a shared object for this machine, or empty. This is
// checked by hand before dlopen because the dynamic linker maps the file's segments as the headers
// say and reads them: a segment past the end of a truncated file is a SIGBUS in the dynamic
// linker, not an error it returns. So the ELF header must be this machine's, and every program
// header's segment, the section header table and every section must lie within the file.
std::string damage(int fd, std::uint64_t size) {
    const char* cut_short = "is damaged: it ends before its contents do (cut short?)";
    ElfW(Ehdr) header{};
    if (size < EI_NIDENT || !read_at(fd, 0, header.e_ident, EI_NIDENT) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return "is not a shared object (not an ELF file)";
    }
    if (header.e_ident[EI_CLASS] != __ehdr_start.e_ident[EI_CLASS] ||
        header.e_ident[EI_DATA] != __ehdr_start.e_ident[EI_DATA]) {
        return "is built for another kind of machine";
    }
    if (size < sizeof header || !read_at(fd, 0, &header, 1)) return "is damaged: it ends within its ELF header";
    if (header.e_machine != __ehdr_start.e_machine) return "is built for another kind of machine";
    if (header.e_type != ET_DYN) return "is not a shared object";
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
        !within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr)), size)) {
        return cut_short;
    }
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!read_at(fd, header.e_phoff, segments.data(), segments.size())) return "cannot be read";
    for (const ElfW(Phdr)& segment : segments) {
        if (!within(segment.p_offset, segment.p_filesz, size)) return cut_short;
    }
    if (header.e_shoff == 0) return {};
    if (header.e_shentsize != sizeof(ElfW(Shdr)) ||
        !within(header.e_shoff, std::uint64_t{std::max<ElfW(Half)>(header.e_shnum, 1)} * sizeof(ElfW(Shdr)), size)) {
        return cut_short;
    }
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    if (!read_at(fd, header.e_shoff, sections.data(), sections.size())) return "cannot be read";
    for (const ElfW(Shdr)& section : sections) {
        if (section.sh_type != SHT_NOBITS && !within(section.sh_offset, section.sh_size, size)) return cut_short;
    }
    return {};
}

// The module at `path` checked and loaded, and its entry point; `why` says what was refused.
void* load(const ModuleRequest& request, const std::string& path, std::string& why) {
    const std::string refused = std::string("cannot load ") + request.name + ": ";
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) {
        if (errno == ENOENT || errno == ENOTDIR) {
            why = std::string(request.unable) + ": " + request.name + "'s module is not installed (no " + path + ")";
        } else {
            why = refused + path + ": " + std::strerror(errno);
        }
        return nullptr;
    }
    const std::string real = resolved;
    if (auto unsafe = unsafe_place(real); !unsafe.empty()) {
        why = refused + path + " could have been changed by another user: " + unsafe;
        return nullptr;
    }
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        why = refused + path + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    std::string damaged = S_ISREG(st.st_mode) ? damage(fd, static_cast<std::uint64_t>(st.st_size)) : "is not a file";
    ::close(fd);
    if (!damaged.empty()) {
        why = refused + path + " " + damaged;
        return nullptr;
    }
    // Kept loaded for the rest of the run: the module's code is called until the program ends.
    void* module = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        why = refused + std::string(::dlerror());
        return nullptr;
    }
    const auto* build = static_cast<const char*>(::dlsym(module, request.identity_symbol));
    void* entry = ::dlsym(module, request.entry);
    if (!build || std::strcmp(build, request.identity) != 0 || !entry) {
        why = refused + path + " is from another build of the program (this program is build " + request.identity +
              ", the module " + (build ? "build " + std::string(build) : "names none") + ")";
        ::dlclose(module);
        return nullptr;
    }
    return entry;
}

}  // namespace

LoadedModule load_module(const ModuleRequest& request) {
    LoadedModule loaded;
    const std::string path = module_path(request.file);
    if (path.empty()) {
        loaded.why = std::string(request.unable) + ": the program cannot tell where it is (/proc/self/exe), nor so where its " +
                     request.kind + " module is";
        return loaded;
    }
    loaded.entry = load(request, path, loaded.why);
    // The reason names folders, a module's own words and the dynamic linker's: none reaches a
    // terminal raw.
    loaded.why = display::printable(loaded.why);
    return loaded;
}

}  // namespace outputs
