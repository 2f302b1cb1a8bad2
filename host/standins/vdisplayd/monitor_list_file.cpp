/*
 * Keeps the list of virtual monitors in a file and unlinks it on request.
 */
#include "standins/vdisplayd/monitor_list_file.h"

#include <unistd.h>

#include "linux/user_files.h"
#include "standins/vdisplayd/vdisplayd_log.h"

namespace vemora {

void MonitorListFile::publish(const std::vector<VirtualMonitor>& monitors) const {
  // A failed write is only logged; the caller is not told.
  if (auto error = replace_file(path_, format_monitor_list(monitors)))
    log_line("cannot write the monitor list: " + *error);
}

void MonitorListFile::remove() const { unlink(path_.c_str()); }

}  // namespace vemora
