#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/bridge/channel_endpoint.h"
#include "linux/qt/service_host.h"
#include "ports/app_host.h"
#include "ports/generated_context.h"

namespace vemora {

// The bridge behind the pages, which the program assembles (app/wiring): the core's router over
// the host services and their Qt adapters. The host builds it on the UI thread once the
// application and the web profile exist, and keeps it until its windows are gone.
class PageBridge {
 public:
  virtual ~PageBridge() = default;
  // The script every page runs first, around Qt WebChannel's own page library.
  virtual std::string page_script(std::string_view channel_library) = 0;
  // The endpoint of window `label`'s channel; `send` delivers a message to its page.
  virtual std::unique_ptr<ChannelEndpoint> endpoint(const std::string& label, ChannelEndpoint::Send send) = 0;
};

// What the bridge is built from: the host its services act on, the start-up record, and the key
// and the invoke handler that the core registered with the host.
struct PageBridgeInputs {
  ServiceHost& host;
  const GeneratedContext& context;
  std::string key;
  std::string app_origin;
  InvokeHandler invoke;
};

using PageBridgeFactory = std::function<std::unique_ptr<PageBridge>(PageBridgeInputs inputs)>;

}  // namespace vemora
