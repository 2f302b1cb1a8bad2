#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vemora {

// One virtual monitor's X server. Xvfb picks a free display itself (-displayfd); it ends with
// this process (parent-death signal) and cannot change its mode while it runs. What it shows is
// not to be seen directly: only clients with the cookie of its authority file get in.
struct XvfbServer {
  pid_t pid = -1;
  std::string display;  // ":N"
  // Its standard error, read by this process (non-blocking), so that its lines count against
  // the stand-in's log budget; -1 once it ended.
  int output = -1;
  std::string partial;  // the start of a line still to come
};

// Each whole line the server wrote.
using XvfbLines = std::function<void(std::string_view)>;

// Passes on what the server wrote so far; at its end (or with `to_end`, on its way out) the rest,
// and the descriptor is closed.
void read_xvfb_output(XvfbServer& server, const XvfbLines& lines, bool to_end = false);

// Writes a fresh cookie (16 random bytes, MIT-MAGIC-COOKIE-1, for any display) to `path` in the
// Xauthority format, readable by this user only; the reason on failure.
std::optional<std::string> write_x_authority(const std::string& path);

// Starts Xvfb at the mode with the authority file and waits until it names its display; the
// reason on failure. It gets descriptors 0-2 only; what it writes meanwhile goes to `lines`.
std::optional<XvfbServer> start_xvfb(std::uint32_t width, std::uint32_t height, const std::string& authority,
                                     const XvfbLines& lines, std::string& error);
// Ends the servers and reaps them: SIGTERM, and SIGKILL for any that has not ended within a
// short wait, so that a hung server cannot hold the stand-in.
void stop_xvfbs(const std::vector<pid_t>& pids);

}  // namespace vemora
