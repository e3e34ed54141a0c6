// Whether the user's locale takes UTF-8, from its code set (POSIX).
#include <langinfo.h>
#include <locale.h>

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

}  // namespace outputs
