#pragma once
#include "ports/main_window.h"

namespace vemora {

// Registers a URL scheme for the current user the freedesktop way: a desktop entry in
// $XDG_DATA_HOME/applications and the scheme's default in $XDG_CONFIG_HOME/mimeapps.list.
// Files are replaced atomically and only when their content changes.
class DesktopSchemeRegistrar : public SchemeRegistrar {
 public:
  DesktopSchemeRegistrar(std::string identifier, std::string product_name)
      : identifier_(std::move(identifier)), product_name_(std::move(product_name)) {}
  std::optional<std::string> register_scheme(const std::string& scheme) override;

 private:
  std::string identifier_;
  std::string product_name_;
};

}  // namespace vemora
