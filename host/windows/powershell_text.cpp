/*
 * Prepares text for PowerShell in two layers: values are quoted for single-quoted literals while a
 * script is built, then the whole script is encoded as one argument. The encoded form has no
 * spaces or quotes, so the command line cannot split it.
 */
#include "windows/powershell_text.h"

#include <cstdint>

#include "core/elevation/elevated_scripts.h"
#include "core/text/base64.h"

namespace vemora {

std::string encode_ps_command(std::string_view script) {
  auto wide = to_wide(script);
  wide.pop_back();  // the terminating unit is not part of the script
  std::vector<std::uint8_t> bytes;
  bytes.reserve(wide.size() * 2);
  for (char16_t unit : wide) {
    // The low byte goes first: 'A' (0x0041) becomes 41 00.
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return base64_encode(bytes);
}

std::string ps_quote(std::string_view text) {
  static constexpr std::string_view k_curly_quotes[] = {"\u2018", "\u2019", "\u201A", "\u201B"};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\'') {
      out += "''";
      ++i;
      continue;
    }
    bool doubled = false;
    for (auto quote : k_curly_quotes) {
      // Each curly quote takes three bytes in UTF-8, so it is matched and skipped as a whole.
      // Other bytes are copied one at a time, which leaves multi-byte characters intact.
      if (text.substr(i, quote.size()) == quote) {
        out.append(quote).append(quote);
        i += quote.size();
        doubled = true;
        break;
      }
    }
    if (!doubled) out += text[i++];
  }
  return out;
}

std::vector<std::string> powershell_encoded_arguments(std::string_view encoded) {
  return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand", std::string(encoded)};
}

std::string devcon_path(const std::string& resource_dir, bool arm64) {
  return resource_dir + "/VemoraDriver/" + (arm64 ? "devcon-arm64.exe" : "devcon.exe");
}

}  // namespace vemora
