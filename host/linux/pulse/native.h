#pragma once
#include <memory>
#include <string>

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include "linux/pulse/connection.h"

namespace vemora {

// For the wrapper's own files only.
struct PulseConnection::Native {
  Native() = default;
  ~Native();
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;

  pa_mainloop* loop = nullptr;
  pa_context* context = nullptr;
};

inline pa_context* context_of(const PulseConnection& c) { return c.native().context; }

// A loop and a context that has begun to connect (never to a server started for it), or the
// step that failed, with libpulse's error code when it has one.
struct PulseStart {
  enum class Failed { nothing, loop, context, connect };
  std::unique_ptr<PulseConnection::Native> native;
  Failed failed = Failed::nothing;
  int error = 0;
};
PulseStart start_pulse(const std::string& client_name);

}  // namespace vemora
