#pragma once
#include <sys/types.h>

#include <cstdint>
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
};

// Writes a fresh cookie (16 random bytes, MIT-MAGIC-COOKIE-1, for any display) to `path` in the
// Xauthority format, readable by this user only; the reason on failure.
std::optional<std::string> write_x_authority(const std::string& path);

// Starts Xvfb at the mode with the authority file and waits until it names its display; the
// reason on failure. It gets descriptors 0-2 only.
std::optional<XvfbServer> start_xvfb(std::uint32_t width, std::uint32_t height, const std::string& authority,
                                     std::string& error);
// Ends the servers and reaps them: SIGTERM, and SIGKILL for any that has not ended within a
// short wait, so that a hung server cannot hold the stand-in.
void stop_xvfbs(const std::vector<pid_t>& pids);

}  // namespace vemora
