// A mimeapps.list as found on disk, merged with our scheme's handler: the result names our
// handler for the scheme under [Default Applications] exactly once, and merging again changes
// nothing.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "core/shell/url_scheme_files.h"

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// How often "x-scheme-handler/vemora" is set under [Default Applications], and its last value,
// read as desktop tools read the file (a line trimmed, the key trimmed before "=").
int defaults_for_scheme(const std::string& text, std::string& value) {
  std::istringstream in(text);
  std::string raw;
  bool in_defaults = false;
  int found = 0;
  while (std::getline(in, raw)) {
    std::string_view line = trim(raw);
    if (!line.empty() && line.front() == '[') {
      in_defaults = line == "[Default Applications]";
      continue;
    }
    auto eq = line.find('=');
    if (in_defaults && eq != std::string_view::npos && trim(line.substr(0, eq)) == "x-scheme-handler/vemora") {
      ++found;
      value = std::string(line.substr(eq + 1));
    }
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  std::string_view mimeapps(reinterpret_cast<const char*>(data), size);
  const std::string merged = merge_scheme_default(mimeapps, "vemora", "vemora-handler.desktop");
  if (merge_scheme_default(merged, "vemora", "vemora-handler.desktop") != merged) std::abort();
  std::string value;
  if (defaults_for_scheme(merged, value) != 1 || value != "vemora-handler.desktop") std::abort();
  return 0;
}
