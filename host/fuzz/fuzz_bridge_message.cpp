// Messages from the page's channel: parse, the router's checks, argument decoding and the reply,
// with the virtual microphone's write wired to a driver ring as the program wires it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/fakes/in_process_bridge.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  static auto* bridge = new InProcessBridge(
      [](std::string message) {
        if (!Json::accept(message)) std::abort();  // every reply the page gets is JSON
      },
      [](std::string_view) { return std::optional<PageAsset>(PageAsset{{'o', 'k'}, "text/plain"}); });
  bridge->endpoint->receive(std::string_view(reinterpret_cast<const char*>(data), size));
  bridge->runtime.wait_idle();
  return 0;
}
