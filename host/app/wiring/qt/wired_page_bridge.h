#pragma once
#include <memory>
#include <string>

#include "app/wiring/qt/wired_host_services.h"
#include "core/bridge/bridge_router.h"
#include "linux/qt/page_bridge.h"

namespace vemora {

// The page bridge of the Qt host: the core's bridge router over the host services.
class WiredPageBridge : public PageBridge {
 public:
  WiredPageBridge(PageBridgeInputs inputs, ProfilePlacement& profile);
  std::string page_script(std::string_view channel_library) override;
  std::unique_ptr<ChannelEndpoint> endpoint(const std::string& label, ChannelEndpoint::Send send) override;

 private:
  std::string key_;
  std::string app_origin_;
  std::shared_ptr<const OperationAcl> acl_;
  AssetServer assets_;
  LogSink& log_;
  // The router goes before the services it routes to.
  WiredHostServices services_;
  BridgeRouter router_;
};

}  // namespace vemora
