/*
 * Keeps at most one Xvfb process per connector and turns plug-in, plug-out and mode requests into
 * starts and stops of it. A request is checked first, then start_server or stop_server handles the
 * process together with its authority file, and the monitor list is rebuilt from the connectors. A
 * connector counts as plugged in exactly while its `server` is set; its mode outlives the server.
 * Servers that end by themselves arrive through reaped.
 */
#include "standins/vdisplayd/monitor_servers.h"

#include <unistd.h>

#include <vector>

#include "standins/vdisplayd/vdisplayd_log.h"

namespace vemora {

namespace {

// Xvfb's lines go to the log with the stand-in's own.
XvfbLines xvfb_lines() {
  return [](std::string_view line) { log_line("Xvfb: " + std::string(line)); };
}

}  // namespace

void MonitorServers::publish() const {
  std::vector<VirtualMonitor> monitors;
  // Empty connectors are left out, so an entry carries its connector index, which may differ from
  // its position in the list.
  for (std::uint32_t i = 0; i < connectors_.size(); ++i)
    if (const auto& c = connectors_[i]; c.server) monitors.push_back({i, c.server->display, c.width, c.height, c.hz});
  list_.publish(monitors);
}

std::uint32_t MonitorServers::plug_in(const PlugInRequest& r) {
  if (r.connector_index >= k_vdisplay_connectors) return k_error_invalid_parameter;
  auto& c = connectors_[r.connector_index];
  if (c.server) return k_error_already_exists;
  std::string error;
  if (!start_server(r.connector_index, error)) {
    log_line("connector " + std::to_string(r.connector_index) + ": Xvfb failed: " + error);
    return k_error_gen_failure;
  }
  log_line("connector " + std::to_string(r.connector_index) + " plugged in: " + c.server->display + " at " +
           std::to_string(c.width) + "x" + std::to_string(c.height) + " (edid " + std::to_string(r.edid) + ")");
  publish();
  return 0;
}

std::uint32_t MonitorServers::plug_out(const PlugOutRequest& r) {
  if (r.connector_index >= k_vdisplay_connectors) return k_error_invalid_parameter;
  auto& c = connectors_[r.connector_index];
  if (!c.server) return k_error_not_found;
  stop_server(r.connector_index);
  log_line("connector " + std::to_string(r.connector_index) + " plugged out");
  publish();
  return 0;
}

std::uint32_t MonitorServers::update_mode(const UpdateModeRequest& r) {
  if (r.connector_index >= k_vdisplay_connectors || r.width == 0 || r.width > k_vdisplay_max_side || r.height == 0 ||
      r.height > k_vdisplay_max_side || r.hz == 0 || r.hz > k_vdisplay_max_hz)
    return k_error_invalid_parameter;
  auto& c = connectors_[r.connector_index];
  // Stored before the start because start_server reads the mode from the connector. If the start
  // fails, the new mode stays for the next plug-in.
  c.width = r.width;
  c.height = r.height;
  c.hz = r.hz;
  if (!c.server) return 0;  // the mode of the next plug-in
  // A running Xvfb cannot change its screen size: the monitor comes back on a new server, started
  // while the old one still holds its display, so that the new one has a number of its own and
  // clients of the old one see it go.
  XvfbServer old = std::move(*c.server);
  // A moved-from optional still counts as set. start_server can return before it assigns `server`,
  // and the connector would then pass for plugged in.
  c.server.reset();
  std::string error;
  bool started = start_server(r.connector_index, error);
  stop_xvfbs({old.pid});
  read_xvfb_output(old, xvfb_lines(), true);
  // Published before the result is looked at: after a failed start the monitor has to leave the
  // list too.
  publish();
  if (!started) {
    log_line("connector " + std::to_string(r.connector_index) + ": Xvfb failed at the new mode: " + error);
    return k_error_gen_failure;
  }
  log_line("connector " + std::to_string(r.connector_index) + " now " + c.server->display + " at " +
           std::to_string(c.width) + "x" + std::to_string(c.height));
  return 0;
}

bool MonitorServers::start_server(std::uint32_t index, std::string& error) {
  auto& c = connectors_[index];
  const std::string authority = authority_path(index);
  if (auto failure = write_x_authority(authority)) {
    error = "cannot write " + authority + ": " + *failure;
    return false;
  }
  c.server = start_xvfb(c.width, c.height, authority, xvfb_lines(), error);
  // Without a server the cookie has no use, so its file goes as well.
  if (!c.server) unlink(authority.c_str());
  return c.server.has_value();
}

void MonitorServers::stop_server(std::uint32_t index) {
  auto& c = connectors_[index];
  if (c.server) {
    // This also reaps the process, so the main loop's waitpid does not report it to reaped later.
    // Its last lines are read only once it has ended.
    stop_xvfbs({c.server->pid});
    read_xvfb_output(*c.server, xvfb_lines(), true);
  }
  c.server.reset();
  unlink(authority_path(index).c_str());
}

void MonitorServers::reaped(pid_t pid) {
  for (std::uint32_t i = 0; i < connectors_.size(); ++i) {
    auto& c = connectors_[i];
    if (!c.server || c.server->pid != pid) continue;
    // The process has already been waited for, so no signal is sent: its pid may be given to
    // another process. A pid that belongs to no connector changes nothing.
    read_xvfb_output(*c.server, xvfb_lines(), true);
    log_line("connector " + std::to_string(i) + ": its Xvfb ended");
    c.server.reset();
    unlink(authority_path(i).c_str());
    publish();
  }
}

// The index is not checked here; the caller keeps it below k_vdisplay_connectors.
int MonitorServers::output(std::uint32_t index) const {
  const auto& c = connectors_[index];
  return c.server ? c.server->output : -1;
}

void MonitorServers::read_output(std::uint32_t index) {
  // At the end of the output this sets the descriptor to -1, while `server` stays set until reaped
  // clears it.
  if (auto& c = connectors_[index]; c.server) read_xvfb_output(*c.server, xvfb_lines());
}

void MonitorServers::stop_all() {
  // All at once, so that the stand-in ends within one short wait however many servers hang.
  std::vector<pid_t> servers;
  for (auto& c : connectors_)
    if (c.server) servers.push_back(c.server->pid);
  stop_xvfbs(servers);
  for (std::uint32_t i = 0; i < connectors_.size(); ++i) {
    if (connectors_[i].server) read_xvfb_output(*connectors_[i].server, xvfb_lines(), true);
    connectors_[i].server.reset();
    unlink(authority_path(i).c_str());
  }
}

}  // namespace vemora
