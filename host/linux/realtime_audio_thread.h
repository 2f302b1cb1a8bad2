#pragma once
#include <optional>
#include <string>

namespace vemora {

// Asks for the calling thread to be scheduled as a real-time audio thread (SCHED_FIFO at a low
// priority, timer slack of 1 ns), so that a machine busy with other work does not hold back a
// thread that feeds a device clock. Real-time time is bounded: a thread that runs 200 ms
// without sleeping gets SIGXCPU, and the process's handler drops it back to normal scheduling
// (the process must be single-threaded or own that signal). Answers why it could not when the
// system refuses (no privilege, no real-time budget): the thread then runs as before.
std::optional<std::string> raise_to_realtime_audio();

}  // namespace vemora
