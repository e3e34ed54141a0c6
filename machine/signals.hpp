#pragma once
// The signals that end the advert.

namespace machine {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the animation as a key does: the pause and the exit
// screen follow, and whatever holds the display or the terminal lets go of it. SIGPIPE is
// ignored: a reader that goes away early must not cost the recording, it only means that
// standard output takes no more text.
void install_end_signals();

// Descriptors 0, 1 and 2 that are closed when the program starts are opened on /dev/null, so
// that no file the program opens takes their place (a recording written where the exit screen
// goes). Call it first thing.
void open_standard_descriptors();

}  // namespace machine
