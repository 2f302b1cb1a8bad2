#pragma once
#include <string>
#include <string_view>

namespace vemora {

// The page-side bridge, bound to this launch's key, the host's OS name and the program's origin.
// `channel_library` is the web view's message-channel client script, placed before it.
std::string build_bridge_script(std::string_view channel_library, std::string_view key, std::string_view os_name,
                                std::string_view app_origin);

}  // namespace vemora
