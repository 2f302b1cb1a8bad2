#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace vemora {

// One virtual monitor's X server. Xvfb picks a free display itself (-displayfd); it ends with
// this process (parent-death signal) and cannot change its mode while it runs.
struct XvfbServer {
  pid_t pid = -1;
  std::string display;  // ":N"
};

// Starts Xvfb at the mode and waits until it names its display; the reason on failure.
std::optional<XvfbServer> start_xvfb(std::uint32_t width, std::uint32_t height, std::string& error);
// Ends it and reaps it.
void stop_xvfb(const XvfbServer& server);

}  // namespace vemora
