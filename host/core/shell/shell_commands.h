#pragma once
#include <string_view>

#include "core/commands/command_bodies.h"
#include "core/config/app_config.h"
#include "ports/shell_system.h"

namespace vemora {

// Whether `text` is an absolute http or https URL (scheme compared without regard to case).
bool is_web_url(std::string_view text);

// Opens `text` in the browser when it is a web address; anything else opens nothing.
// Opens only web addresses; `failed` as the launcher's.
void open_url(BrowserLauncher& browser, std::string_view text, BrowserLauncher::Failed failed = {});

// Binds the four shell commands. `placer` may be null (no windows): the geometry command then fails.
void bind_shell_commands(CommandBodies& bodies, CursorReader& cursor, WindowPlacer* placer, BrowserLauncher& browser,
                         const AppConfig& config);

}  // namespace vemora
