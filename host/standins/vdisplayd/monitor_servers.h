#pragma once
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/display_records.h"
#include "core/display/monitor_list.h"
#include "standins/vdisplayd/monitor_list_file.h"
#include "standins/vdisplayd/xvfb_server.h"

namespace vemora {

// The connectors and the virtual monitors plugged into them: each one an Xvfb server of its own
// whose clients need the cookie of the connector's authority file. Every change is published to
// the monitor list. The requests answer a Win32 status.
class MonitorServers {
 public:
  MonitorServers(std::string dir, MonitorListFile& list) : dir_(std::move(dir)), list_(list) {}

  std::uint32_t plug_in(const PlugInRequest& r);
  std::uint32_t plug_out(const PlugOutRequest& r);
  std::uint32_t update_mode(const UpdateModeRequest& r);

  // The list as it stands now.
  void publish() const;
  // A child of ours ended: when it was a monitor's server, the monitor is gone.
  void reaped(pid_t pid);
  // The server's standard error on connector `index`, -1 when nothing is to be read there.
  int output(std::uint32_t index) const;
  // Passes on what the server on connector `index` wrote.
  void read_output(std::uint32_t index);
  // Ends every server and removes the connectors' authority files.
  void stop_all();

 private:
  struct Connector {
    std::uint32_t width = 1920, height = 1080, hz = 60;
    std::optional<XvfbServer> server;
  };

  // A new server for the connector at its mode, with a fresh cookie; false when none came up.
  bool start_server(std::uint32_t index, std::string& error);
  void stop_server(std::uint32_t index);

  std::string authority_path(std::uint32_t index) const { return dir_ + "/" + monitor_authority_file(index); }

  std::string dir_;
  MonitorListFile& list_;
  std::array<Connector, k_vdisplay_connectors> connectors_{};
};

}  // namespace vemora
