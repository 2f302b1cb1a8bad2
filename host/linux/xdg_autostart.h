#pragma once
#include "ports/stand_ins.h"

namespace vemora {

// Stand-ins started with the user's session through the XDG autostart folder: one desktop entry
// "{name}.desktop" in $XDG_CONFIG_HOME/autostart, which session managers (and systemd's
// autostart generator) run at login.
class XdgAutostart : public SessionAutostart {
 public:
  bool registered(const std::string& name) override;
  std::optional<std::string> register_program(const StandInProgram& program) override;
  std::optional<std::string> unregister(const std::string& name) override;

  static std::string entry_path(const std::string& name);
};

}  // namespace vemora
