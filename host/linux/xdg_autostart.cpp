/*
 * Keeps one desktop entry file per program name, and the presence of that file is the whole
 * registration state. All three operations derive the path through entry_path, so a name must stay
 * the same between registering and unregistering.
 */
#include "linux/xdg_autostart.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/shell/url_scheme_files.h"
#include "linux/user_files.h"

namespace vemora {

namespace {

std::string autostart_dir() { return env_dir("XDG_CONFIG_HOME", ".config") + "/autostart"; }

std::string autostart_entry(const StandInProgram& program) {
  std::string entry = "[Desktop Entry]\n";
  entry += "Type=Application\n";
  entry += "Name=" + program.description + "\n";
  entry += "Exec=" + desktop_exec_argument(program.path) + "\n";
  entry += "NoDisplay=true\n";
  entry += "Terminal=false\n";
  entry += "X-GNOME-Autostart-enabled=true\n";
  return entry;
}

}  // namespace

std::string XdgAutostart::entry_path(const std::string& name) { return autostart_dir() + "/" + name + ".desktop"; }

bool XdgAutostart::registered(const std::string& name) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link at this path counts as not registered.
  return lstat(entry_path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> XdgAutostart::register_program(const StandInProgram& program) {
  return ensure_content(autostart_dir(), entry_path(program.name), autostart_entry(program));
}

std::optional<std::string> XdgAutostart::unregister(const std::string& name) {
  // An entry that is already absent counts as success, so unregistering twice is harmless.
  if (unlink(entry_path(name).c_str()) != 0 && errno != ENOENT) return os_error(errno);
  return std::nullopt;
}

}  // namespace vemora
