#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemora {

// The most a hand-over may take, its closing NUL included; the first instance refuses more.
inline constexpr std::size_t k_max_hand_over_bytes = 64 * 1024;

// What a second start hands to the first: the working directory, "|", the arguments joined
// with "|", and one NUL byte.
std::string encode_hand_over(const std::string& cwd, const std::vector<std::string>& args);

struct FittedHandOver {
  std::string message;
  std::size_t left_out = 0;  // arguments that did not fit
};

// The hand-over within `max_bytes`: the arguments that do not fit are left out (a working
// directory that does not fit goes empty), so that the first instance still comes forward.
FittedHandOver fit_hand_over(const std::string& cwd, const std::vector<std::string>& args,
                             std::size_t max_bytes = k_max_hand_over_bytes);

struct HandOver {
  std::string cwd;
  std::vector<std::string> args;
};

// Splits a received message back, bytes that are not UTF-8 replaced by U+FFFD; nothing when it
// lacks the closing NUL.
std::optional<HandOver> decode_hand_over(std::string_view message);

// Gathers one second start's message from its bytes as they arrive on the instance socket: whole
// at its first NUL byte (which it keeps), refused when it grows past `max_bytes` without one.
class HandOverFraming {
 public:
  enum class State { Reading, Whole, Refused };
  explicit HandOverFraming(std::size_t max_bytes) : max_(max_bytes) {}
  State add(std::string_view bytes);
  State state() const { return state_; }
  // The message, once Whole.
  const std::string& message() const { return message_; }

 private:
  std::size_t max_;
  std::string message_;
  State state_ = State::Reading;
};

// Names derived from the application identifier.
std::string single_instance_lock_name(const std::string& identifier);    // "{id}-sim"
std::string single_instance_socket_name(const std::string& identifier);  // "{id}-siw"

}  // namespace vemora
