#pragma once
#include <string>

#include "core/bridge/bridge_request.h"
#include "core/commands/invoke_handler.h"
#include "ports/host_services.h"
#include "ports/log_sink.h"

namespace vemora {

inline constexpr std::string_view k_service_prefix = "plugin:";

// The checks every bridge request passes, in order: request shape, launch key, then either the
// allowed-operation set and the host's services, or the application's dispatcher.
class BridgeRouter {
 public:
  BridgeRouter(std::string key, std::string app_origin, const OperationAcl& acl, HostServices& services,
               CommandDispatcher& dispatcher, LogSink& log)
      : key_(std::move(key)), app_origin_(std::move(app_origin)), acl_(acl), services_(services),
        dispatcher_(dispatcher), log_(log) {}

  void handle(BridgeRequest request);

 private:
  std::string key_;
  std::string app_origin_;
  const OperationAcl& acl_;
  HostServices& services_;
  CommandDispatcher& dispatcher_;
  LogSink& log_;
};

// The origin ("scheme://host[:port]") of an absolute URL, or empty when it does not parse as one.
std::string url_origin(std::string_view url);

}  // namespace vemora
