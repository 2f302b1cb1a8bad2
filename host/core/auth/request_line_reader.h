#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vemora {

// Gathers the first line of one connection from its bytes as they arrive: up to and including
// the first line feed, or all the peer sent before it closed its side; longer than the bound
// without a line feed, it is too long.
class RequestLineReader {
 public:
  enum class State { Reading, Complete, TooLong };

  explicit RequestLineReader(std::size_t max_bytes) : max_(max_bytes) {}

  // How many bytes may arrive next.
  std::size_t room() const { return state_ == State::Reading ? max_ - buffer_.size() : 0; }
  // Takes what arrived (beyond `room` is dropped).
  State add(std::string_view bytes);
  // The peer closed its side.
  State end_of_stream();
  // The line, once Complete.
  const std::string& line() const { return buffer_; }

 private:
  std::size_t max_;
  std::string buffer_;
  State state_ = State::Reading;
};

}  // namespace vemora
