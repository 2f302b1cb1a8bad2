#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vemora {

// The argument of PowerShell's -EncodedCommand: the script as UTF-16LE (no byte-order mark),
// in padded standard base64.
std::string encode_ps_command(std::string_view script);

// The text made safe between PowerShell single quotes. PowerShell ends such a literal at "'"
// and also at the curly quotes U+2018..U+201B, so each of them is doubled.
std::string ps_quote(std::string_view text);

// The PowerShell arguments that run an encoded script.
std::vector<std::string> powershell_encoded_arguments(std::string_view encoded);

// The device tool below the resource folder.
std::string devcon_path(const std::string& resource_dir, bool arm64);

}  // namespace vemora
