// What the system says of the terminal on POSIX (see capabilities.hpp): the user's locale, the
// program's ancestors (/proc), the Linux console (its ioctls).
#include <langinfo.h>
#include <linux/kd.h>
#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "display/cp437.hpp"
#include "outputs/terminal/capabilities.hpp"

namespace outputs {

bool locale_takes_utf8() {
    locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!user) return false;
    const char* codeset = ::nl_langinfo_l(CODESET, user);
    const bool utf8 = codeset && (display::same_ignoring_case(codeset, "UTF-8") || display::same_ignoring_case(codeset, "utf8"));
    ::freelocale(user);
    return utf8;
}

std::vector<long> ancestor_processes() {
    std::vector<long> ancestors;
    long pid = static_cast<long>(::getppid());
    while (pid > 1 && ancestors.size() < 64) {
        ancestors.push_back(pid);
        // The parent is the fourth field, after the name in parentheses (which may hold any byte).
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) break;
        const auto name_end = stat.rfind(')');
        if (name_end == std::string::npos) break;
        char state = 0;
        long parent = 0;
        if (std::sscanf(stat.c_str() + name_end + 1, " %c %ld", &state, &parent) != 2 || parent == pid) break;
        pid = parent;
    }
    return ancestors;
}

namespace {

// The characters the console's font has glyphs for, from its Unicode map; empty when it cannot be
// read. The kernel says how many pairs it holds when the room given is too small.
std::vector<char32_t> console_font_map(int fd) {
    std::vector<unipair> pairs(512);
    for (int tries = 0; tries < 4; ++tries) {
        unimapdesc map{static_cast<unsigned short>(pairs.size()), pairs.data()};
        if (::ioctl(fd, GIO_UNIMAP, &map) == 0) {
            std::vector<char32_t> mapped;
            for (std::size_t i = 0; i < map.entry_ct && i < pairs.size(); ++i) mapped.push_back(pairs[i].unicode);
            return mapped;
        }
        if (errno != ENOMEM || map.entry_ct <= pairs.size()) return {};
        pairs.resize(std::min<std::size_t>(map.entry_ct, 65535));
    }
    return {};
}

}  // namespace

Console linux_console(int fd, const char* term, bool multiplexer) {
    if (multiplexer) return {};
    int mode = 0;
    if (::ioctl(fd, KDGETMODE, &mode) == 0) return {true, holds_braille(console_font_map(fd))};
    return {term && !std::strncmp(term, "linux", 5), false};
}

}  // namespace outputs
