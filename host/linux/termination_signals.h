#pragma once

namespace vemora {

// SIGTERM (a logout, a script's stop) and SIGINT (Ctrl-C) as bytes on a pipe, so that the event
// loop can end the program the way a window close does. A SIGINT ignored when we started (a
// background job of a shell) stays ignored. Call once; the read end of the pipe (non-blocking,
// one byte per signal) or -1 when it could not be set up.
int watch_termination_signals();

}  // namespace vemora
