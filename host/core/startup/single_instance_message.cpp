/*
 * Packs a second start's working directory and arguments into one NUL-ended message, trims it to a
 * size limit, and on the receiving side gathers the bytes and splits them again. Sender and
 * receiver must agree on the layout: the first "|" ends the directory, later ones separate
 * arguments.
 */
#include "core/startup/single_instance_message.h"

#include "core/text/utf8.h"

namespace vemora {

std::string encode_hand_over(const std::string& cwd, const std::vector<std::string>& args) {
  std::string text = cwd;
  text += '|';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += '|';
    text += args[i];
  }
  text += '\0';
  return text;
}

FittedHandOver fit_hand_over(const std::string& cwd, const std::vector<std::string>& args, std::size_t max_bytes) {
  // The working directory's "|" and the closing NUL; each further argument adds its own "|".
  std::size_t size = cwd.size() + 2;
  const bool cwd_fits = size <= max_bytes;
  // Without the directory, the "|" and the NUL still take 2 bytes.
  if (!cwd_fits) size = 2;
  FittedHandOver fitted;
  std::vector<std::string> kept;
  for (const auto& arg : args) {
    std::size_t more = arg.size() + (kept.empty() ? 0 : 1);
    if (size + more > max_bytes) {
      ++fitted.left_out;
      // Goes on, as a later, shorter argument may still fit. With a limit of 10 and the directory
      // "/a" (size 4), an 8-byte argument is left out, but a following "xyz" brings the size to 7.
      continue;
    }
    size += more;
    kept.push_back(arg);
  }
  fitted.message = encode_hand_over(cwd_fits ? cwd : std::string(), kept);
  return fitted;
}

std::optional<HandOver> decode_hand_over(std::string_view message) {
  if (message.empty() || message.back() != '\0') return std::nullopt;
  message.remove_suffix(1);
  HandOver out;
  auto bar = message.find('|');
  // A second start is outside input: what is not UTF-8 is replaced, so it can travel as JSON.
  out.cwd = utf8_lossy(message.substr(0, bar));
  if (bar == std::string_view::npos) return out;
  std::string_view rest = message.substr(bar + 1);
  while (true) {
    auto next = rest.find('|');
    out.args.push_back(utf8_lossy(rest.substr(0, next)));
    if (next == std::string_view::npos) break;
    rest.remove_prefix(next + 1);
  }
  // No arguments and one empty argument are both sent as "cwd|" and NUL; this reads them as no
  // arguments.
  if (out.args.size() == 1 && out.args[0].empty()) out.args.clear();
  return out;
}

HandOverFraming::State HandOverFraming::add(std::string_view bytes) {
  if (state_ != State::Reading) return state_;
  if (auto nul = bytes.find('\0'); nul != std::string_view::npos) {
    bytes = bytes.substr(0, nul + 1);
    state_ = State::Whole;
  }
  // Checked even when the NUL was just found: a message of exactly max_ bytes with its NUL is
  // whole, one byte more is refused.
  if (message_.size() + bytes.size() > max_) {
    message_.clear();
    state_ = State::Refused;
    return state_;
  }
  message_.append(bytes);
  return state_;
}

std::string single_instance_lock_name(const std::string& identifier) { return identifier + "-sim"; }
std::string single_instance_socket_name(const std::string& identifier) { return identifier + "-siw"; }

}  // namespace vemora
