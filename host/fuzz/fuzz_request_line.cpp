// The sign-in endpoint's line reader, fed a connection's bytes in pieces of any size (the first
// byte of the input chooses how they are cut): it ends with at most one line, which is a prefix
// of what arrived, ends at the first line feed or at the stream's end, and never passes the bound.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/auth/request_line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  if (size < 2) return 0;
  const std::size_t piece = data[0] % 17 + 1;
  const std::size_t bound = data[1] % 64 + 1;
  std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);
  RequestLineReader reader(bound);
  auto state = RequestLineReader::State::Reading;
  std::size_t offered = 0;
  while (offered < stream.size() && state == RequestLineReader::State::Reading) {
    if (reader.room() == 0 || reader.room() > bound) std::abort();
    auto chunk = stream.substr(offered, std::min(piece, reader.room()));
    offered += chunk.size();
    state = reader.add(chunk);
  }
  if (state == RequestLineReader::State::Reading) state = reader.end_of_stream();
  if (state == RequestLineReader::State::TooLong) {
    auto feed = stream.find('\n');
    if (feed != std::string_view::npos && feed < bound) std::abort();
    return 0;
  }
  const std::string& line = reader.line();
  if (line.size() > bound || stream.substr(0, line.size()) != line) std::abort();
  auto feed = line.find('\n');
  if (feed != std::string::npos && feed + 1 != line.size()) std::abort();
  if (feed == std::string::npos && line.size() != offered) std::abort();
  return 0;
}
