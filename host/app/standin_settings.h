#pragma once
#include "core/config/app_config.h"

namespace vemora {

// Only in the program built against the test stand-ins: it asks the update storage stand-in
// for updates, and a file "standin-settings.json" beside the executable may give it another
// version ("version") and update key ("updaterPubkey"), so that a test can install a package it
// signed with a key pair of its own into a copy of this program. The shipped program reads no
// such file.
void apply_standin_settings(AppConfig& config);

}  // namespace vemora
