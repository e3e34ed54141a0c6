#pragma once
// The one way the program loads a module of its own (the video recorder, the window system).
//
// A module is looked for in one place, decided by where the program is: a program at the top of
// a build folder (the one built there, the tests) takes the build folder's module; any other is
// taken to be installed and takes the module where the install put it, LIBDIR/starlit-advert
// relative to BINDIR. Never along a search path, and never a second place in turn.
//
// Code is loaded only from where no other user could have put it: the module and every folder
// above it belong to root or to the user the program runs as, and none is writable by its group
// or by others, but a sticky folder such as /tmp: there anyone may put a file, but none may
// replace the entry below it on the way, which is itself root's or the user's. The module
// must be a whole shared object for this machine, and of this very build (the identity it
// exports, and its entry point named by it): anything else is refused with a message, before it
// is loaded or before any of its code is called.
#include <string>

namespace outputs {

struct ModuleRequest {
    const char* file;             // its file name: starlit-video.so
    const char* identity_symbol;  // the string it exports with its build's identity
    const char* identity;         // this program's identity for it
    const char* entry;            // its entry point, named by the identity
    const char* unable;           // what the program cannot do without it: "cannot record video"
    const char* name;             // what it is, in the messages: "the video recorder"
    const char* kind;             // a word for it: "video"
};

struct LoadedModule {
    void* entry = nullptr;  // the entry point; kept loaded for the rest of the run
    std::string why;        // why it is not, printable on a terminal
};

// Finds, checks and loads the module; each call loads it again (keep the answer).
LoadedModule load_module(const ModuleRequest& request);

}  // namespace outputs
