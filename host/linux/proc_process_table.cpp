/*
 * Lists the processes under /proc with their parent and executable name. Each snapshot is a fresh
 * walk rather than an atomic picture: a process whose stat can no longer be read is left out, and
 * a /proc that cannot be opened gives an empty list.
 */
#include "linux/proc_process_table.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/consumers/process_fields.h"

namespace vemora {

namespace {

std::string executable_name(const std::string& dir, const std::string& comm) {
  char buf[4096];
  // readlink adds no terminating zero, so the name is built from the returned length.
  ssize_t n = readlink((dir + "/exe").c_str(), buf, sizeof(buf) - 1);
  if (n > 0) return executable_of_link(std::string_view(buf, static_cast<std::size_t>(n)));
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
    // Only wholly numeric names are processes; for `self` the parse stops at the `s` and the entry
    // is skipped.
    if (!end || *end != '\0' || pid == 0) continue;
    std::string dir = std::string("/proc/") + d->d_name;
    std::ifstream stat(dir + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // the process ended meanwhile
    auto fields = parse_proc_stat(line);
    if (!fields) continue;
    entries.push_back({static_cast<std::uint32_t>(pid), fields->parent_pid, executable_name(dir, fields->command)});
  }
  closedir(proc);
  return entries;
}

std::uint32_t ProcProcessTable::current_pid() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace vemora
