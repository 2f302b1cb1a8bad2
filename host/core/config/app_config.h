#pragma once
#include <string>

#include "base/app_config_records.h"

namespace vemora {

// The program's configuration, fixed at build time.
AppConfig make_app_config();

// "beta" when the update settings mention "vemora-beta", else "stable".
std::string app_channel(const AppConfig& config);

WindowIcon default_window_icon();

}  // namespace vemora
