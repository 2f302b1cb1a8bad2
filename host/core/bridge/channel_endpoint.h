#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/bridge/bridge_router.h"
#include "ports/page_assets.h"

namespace vemora {

// One end of the page's message channel: turns the bridge script's JSON messages into bridge
// requests and their replies back into messages. Outgoing messages may be sent from any thread.
//
// Page to host: {"kind":"invoke","cmd","callback","error","key","origin","payload"|"payloadB64","headers"}
//               {"kind":"asset","callback","key","origin","path"}
// Host to page: {"kind":"reply","callback","ok","contentType","body"|"bodyB64"}
//               {"kind":"event","event","payload"}
class ChannelEndpoint {
 public:
  using Send = std::function<void(std::string message)>;

  ChannelEndpoint(std::string window_label, std::string key, std::string app_origin, BridgeRouter& router,
                  AssetServer assets, LogSink& log, Send send)
      : window_label_(std::move(window_label)), key_(std::move(key)), app_origin_(std::move(app_origin)),
        router_(router), assets_(std::move(assets)), log_(log), send_(std::move(send)) {}

  void receive(std::string_view message);
  void send_event(std::string_view name, const Json& payload);

 private:
  void serve_asset(const Json& message);

  std::string window_label_;
  std::string key_;
  std::string app_origin_;
  BridgeRouter& router_;
  AssetServer assets_;
  LogSink& log_;
  Send send_;
};

std::string reply_message(std::string_view callback, const Reply& reply);

}  // namespace vemora
