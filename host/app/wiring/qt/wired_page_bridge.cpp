/*
 * Holds what all pages' channels share: the key, the application origin, the access list, the
 * asset server and one router over the host services. The page script and the endpoints are made
 * from the same key and origin, so the two sides agree.
 */
#include "app/wiring/qt/wired_page_bridge.h"

#include "core/bridge/bridge_script.h"

namespace vemora {

// key and app_origin are moved out of inputs first, so the router is built from the members. The
// router also takes services_, which therefore has to be initialized before it.
WiredPageBridge::WiredPageBridge(PageBridgeInputs inputs, ProfilePlacement& profile)
    : key_(std::move(inputs.key)),
      app_origin_(std::move(inputs.app_origin)),
      acl_(inputs.context.acl),
      assets_(inputs.context.assets),
      log_(inputs.host.log()),
      services_(inputs.host, profile),
      router_(key_, app_origin_, *acl_, services_, std::move(inputs.invoke), log_) {}

std::string WiredPageBridge::page_script(std::string_view channel_library) {
  return build_bridge_script(channel_library, key_, "linux", app_origin_);
}

std::unique_ptr<ChannelEndpoint> WiredPageBridge::endpoint(const std::string& label, ChannelEndpoint::Send send) {
  // Endpoints get the bridge's own router, so the bridge has to outlive them.
  return std::make_unique<ChannelEndpoint>(label, key_, app_origin_, router_, assets_, log_, std::move(send));
}

}  // namespace vemora
