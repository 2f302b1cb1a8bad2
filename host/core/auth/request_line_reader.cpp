/*
 * Collects bytes until the first line feed, the end of the stream or the size bound, and then
 * keeps its final state.
 */
#include "core/auth/request_line_reader.h"

namespace vemora {

RequestLineReader::State RequestLineReader::add(std::string_view bytes) {
  if (state_ != State::Reading) return state_;
  bytes = bytes.substr(0, room());
  std::size_t before = buffer_.size();
  buffer_.append(bytes);
  // Searched before the bound is checked, so a line feed as the last allowed byte still completes
  // the line. Earlier bytes hold no feed, hence the start at `before`.
  if (auto feed = buffer_.find('\n', before); feed != std::string::npos) {
    buffer_.resize(feed + 1);
    state_ = State::Complete;
  } else if (buffer_.size() >= max_) {
    buffer_.clear();
    state_ = State::TooLong;
  }
  return state_;
}

RequestLineReader::State RequestLineReader::end_of_stream() {
  if (state_ == State::Reading) state_ = State::Complete;
  return state_;
}

}  // namespace vemora
