#pragma once
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "standins/vdisplayd/monitor_servers.h"

namespace vemora {

// The device: a socket only this user can reach that takes the driver's control codes with their
// input records and answers each with a Win32 status. One client at a time (the device is opened
// without sharing), and for a bounded time.
class DeviceSocket {
 public:
  explicit DeviceSocket(MonitorServers& monitors) : monitors_(monitors) {}
  DeviceSocket(const DeviceSocket&) = delete;
  DeviceSocket& operator=(const DeviceSocket&) = delete;

  // Listens at `path`, in place of a socket a killed stand-in left; false (logged) when it cannot.
  bool listen_at(const std::string& path);
  int listener() const { return listener_; }
  int client() const { return client_.fd; }
  // Milliseconds until the client's time is up, -1 without a client.
  int timeout() const;

  void accept_client();
  // Serves what the client sent; ends the connection when it ended, broke the protocol or is
  // past its time.
  void client_ready();
  void end_overdue_client();
  void close_client();
  // Removes the socket from the folder.
  void remove() const;

 private:
  struct Client {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;
    std::vector<std::uint8_t> buffer;
  };

  // Reads what the client sent and answers every whole frame; false when the connection ends.
  bool serve_client();
  std::uint32_t handle(std::uint32_t code, std::span<const std::uint8_t> input);

  MonitorServers& monitors_;
  std::string path_;
  int listener_ = -1;
  Client client_;
};

}  // namespace vemora
