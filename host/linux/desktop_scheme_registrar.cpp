/*
 * Writes the desktop entry first and only then makes it the scheme's default, so the default is
 * not changed when the entry could not be written. The first error text ends the registration.
 */
#include "linux/desktop_scheme_registrar.h"

#include "core/shell/url_scheme_files.h"
#include "linux/user_files.h"

namespace vemora {

std::optional<std::string> DesktopSchemeRegistrar::register_scheme(const std::string& scheme) {
  const std::string desktop_file = identifier_ + ".desktop";
  const std::string apps = env_dir("XDG_DATA_HOME", ".local/share") + "/applications";
  if (auto e = ensure_content(apps, apps + "/" + desktop_file,
                              url_handler_desktop_entry(product_name_, executable_path(), scheme)))
    return e;

  const std::string config = env_dir("XDG_CONFIG_HOME", ".config");
  const std::string mimeapps = config + "/mimeapps.list";
  if (auto e = make_dirs(config)) return e;
  // The merge starts from the existing list, so a failed read must end here.
  std::string current;
  if (auto e = read_file(mimeapps, current)) return e;
  return ensure_content(config, mimeapps, merge_scheme_default(current, scheme, desktop_file));
}

}  // namespace vemora
