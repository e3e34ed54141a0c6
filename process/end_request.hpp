#pragma once
// The one end request: what an ending signal (the process's handler), a closed window or a
// terminal that hung up (the machine, for its outputs) asks for. Everything that waits and must
// not keep the program from ending reads it: the pacing between frames, the wait for a key, the
// writes into a reader that may not read (process/writer.hpp).
namespace process {

// Asks the program to end. Safe in a signal handler and on any thread.
void request_end();
bool end_requested();
// A new run: no end asked for yet.
void forget_end_request();

}  // namespace process
