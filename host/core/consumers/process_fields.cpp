/*
 * Parses the text Linux gives about processes, namely ids, stat lines and executable links. The
 * two parsers return nullopt for malformed input, while the link helper always returns a name.
 */
#include "core/consumers/process_fields.h"

#include <charconv>

namespace vemora {

std::optional<std::uint32_t> parse_process_id(std::string_view text) {
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; the range check
  // follows the loop.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::optional<ProcStat> parse_proc_stat(std::string_view line) {
  auto open = line.find('(');
  // The command name may itself hold parentheses, so the last one closes it: "42 (a) b) S 7 0"
  // gives the name "a) b" and parent 7.
  auto close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  // After the command: " state ppid ...", fields separated by single spaces.
  std::string_view rest = line.substr(close + 1);
  if (rest.size() < 2 || rest[0] != ' ') return std::nullopt;
  auto state_end = rest.find(' ', 1);
  if (state_end == std::string_view::npos || state_end == 1) return std::nullopt;
  rest = rest.substr(state_end + 1);
  auto parent = parse_process_id(rest.substr(0, rest.find(' ')));
  if (!parent) return std::nullopt;
  return ProcStat{std::string(line.substr(open + 1, close - open - 1)), *parent};
}

std::string executable_of_link(std::string_view target) {
  constexpr std::string_view deleted = " (deleted)";
  // "/usr/bin/zoom (deleted)" becomes "zoom".
  if (target.size() > deleted.size() && target.ends_with(deleted)) target.remove_suffix(deleted.size());
  auto slash = target.rfind('/');
  return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

}  // namespace vemora
