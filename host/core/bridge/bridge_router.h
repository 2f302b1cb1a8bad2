#pragma once
#include <string>

#include "core/bridge/bridge_request.h"
#include <functional>

#include "base/command_call.h"
#include "ports/host_services.h"
#include "ports/log_sink.h"

namespace vemora {

inline constexpr std::string_view k_service_prefix = "plugin:";

// The checks every call message of the bridge passes, in order: its shape, the launch key, then either the
// allowed-operation set and the host's services, or the application's dispatcher.
class BridgeRouter {
 public:
  // `invoke_handler` answers false for a command it does not know.
  BridgeRouter(std::string key, std::string app_origin, const OperationAcl& acl, HostServices& services,
               std::function<bool(CommandCall)> invoke_handler, LogSink& log)
      : key_(std::move(key)), app_origin_(std::move(app_origin)), acl_(acl), services_(services),
        invoke_handler_(std::move(invoke_handler)), log_(log) {}

  // Answers every call that passes the checks exactly once, also when what it calls throws.
  void handle(BridgeRequest request);

 private:
  void dispatch(BridgeRequest request);

  std::string key_;
  std::string app_origin_;
  const OperationAcl& acl_;
  HostServices& services_;
  std::function<bool(CommandCall)> invoke_handler_;
  LogSink& log_;
};

// The origin ("scheme://host[:port]") of an absolute URL, or empty when it does not parse as one.
std::string url_origin(std::string_view url);

}  // namespace vemora
