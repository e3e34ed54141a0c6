#pragma once
// The signals that end the advert.

namespace machine {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the animation as a key does: the pause and the exit
// screen follow, and whatever holds the display or the terminal lets go of it.
void install_end_signals();

}  // namespace machine
