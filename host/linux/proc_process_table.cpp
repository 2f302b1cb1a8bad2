#include "linux/proc_process_table.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vemora {

namespace {

std::string executable_name(const std::string& dir, const std::string& comm) {
  char buf[4096];
  ssize_t n = readlink((dir + "/exe").c_str(), buf, sizeof(buf) - 1);
  if (n > 0) {
    std::string path(buf, static_cast<std::size_t>(n));
    if (auto deleted = path.rfind(" (deleted)"); deleted != std::string::npos && deleted + 10 == path.size())
      path.resize(deleted);
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
  }
  return comm;  // other users' processes hide their exe link
}

}  // namespace

std::vector<ProcessEntry> ProcProcessTable::snapshot() {
  std::vector<ProcessEntry> entries;
  DIR* proc = opendir("/proc");
  if (!proc) return entries;
  while (dirent* d = readdir(proc)) {
    char* end = nullptr;
    unsigned long pid = std::strtoul(d->d_name, &end, 10);
    if (!end || *end != '\0' || pid == 0) continue;
    std::string dir = std::string("/proc/") + d->d_name;
    std::ifstream stat(dir + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // the process ended meanwhile
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses, so split at the last ')'.
    auto open = line.find('(');
    auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    unsigned long ppid = 0;
    rest >> state >> ppid;
    entries.push_back({static_cast<std::uint32_t>(pid), static_cast<std::uint32_t>(ppid),
                       executable_name(dir, line.substr(open + 1, close - open - 1))});
  }
  closedir(proc);
  return entries;
}

std::uint32_t ProcProcessTable::current_pid() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace vemora
