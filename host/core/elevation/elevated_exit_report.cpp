#include "core/elevation/elevated_exit_report.h"

#include <charconv>
#include <vector>

namespace vemora {

std::string elevated_wrapper_script() {
  return "command -v -- \"$1\" >/dev/null 2>&1 || { echo missing; exit 127; }\n"
         "\"$@\" 3>&1 >/dev/null\n"
         "printf '\\nexit %s\\n' \"$?\"\n";
}

namespace {

std::optional<std::uint32_t> decimal(std::string_view text) {
  std::uint32_t value = 0;
  if (text.empty() || text.size() > 10) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ElevatedExitReport read_elevated_exit_report(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    auto nl = output.find('\n');
    lines.push_back(output.substr(0, nl));
    if (nl == std::string_view::npos) break;
    output.remove_prefix(nl + 1);
  }
  // The wrapper's own line is the last; a program's claim is the last line before it that is not
  // empty (the wrapper starts its line on a line of its own, so a claim needs no line feed).
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  ElevatedExitReport report;
  if (lines.empty()) return report;
  std::string_view last = lines.back();
  if (last == "missing") return {ElevatedExitReport::Kind::Missing, 0};
  if (!last.starts_with("exit ")) return report;
  auto status = decimal(last.substr(5));
  if (!status || *status > 255) return report;
  report = {ElevatedExitReport::Kind::Exited, *status};
  lines.pop_back();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (!lines.empty())
    if (auto claim = decimal(lines.back()); claim && (*claim & 0xFF) == *status) report.code = *claim;
  return report;
}

}  // namespace vemora
