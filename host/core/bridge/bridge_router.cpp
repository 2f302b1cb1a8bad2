/*
 * Checks a bridge message and passes it to a service or the command handler. handle tests shape,
 * then key, then origin, and wraps the responder so that at most one answer gets through; dispatch
 * then routes by the service prefix. Failures along the way become error replies, except a wrong
 * key, which is logged and gets no reply.
 */
#include "core/bridge/bridge_router.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <cctype>

#include "core/bridge/bridge_key.h"
#include "core/text/placeholders.h"

namespace vemora {

namespace {

bool is_decimal(const std::optional<std::string>& text) {
  return text && !text->empty() && text->size() <= 20 &&
         std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isdigit(c); });
}

// What a call message lacks or carries malformed, or empty when its shape is right.
std::string shape_error(const BridgeRequest& r) {
  // handle dereferences the key and the origin once this passes, so their presence has to be
  // checked here.
  if (!r.key) return "the message carries no bridge key";
  if (!r.origin || url_origin(*r.origin).empty()) return "the message carries no valid origin";
  if (!is_decimal(r.callback_id)) return "the message carries no valid callback id";
  if (!is_decimal(r.error_id)) return "the message carries no valid error id";
  return {};
}

}  // namespace

std::string url_origin(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  auto scheme = url.substr(0, sep);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0])) ||
      !std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
      }))
    return {};
  auto rest = url.substr(sep + 3);
  auto end = rest.find_first_of("/?#");
  auto authority = rest.substr(0, end);
  if (authority.empty() || authority.find_first_of(" @\\") != std::string_view::npos) return {};
  std::string origin(scheme);
  std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
  std::string host(authority);
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return origin + "://" + host;
}

void BridgeRouter::handle(BridgeRequest request) {
  if (auto error = shape_error(request); !error.empty()) {
    request.respond(Reply::error(error));
    return;
  }
  if (!bridge_key_equals(key_, *request.key)) {
    log_.line("[bridge] dropped a request that carried a wrong bridge key");
    return;
  }
  if (url_origin(*request.origin) != app_origin_) {
    request.respond(Reply::error(fill("origin {0} may not call the bridge", {url_origin(*request.origin)})));
    return;
  }

  // The last guard: whatever a service or command throws is answered here, never left to reach
  // the event loop. A call answered before it threw keeps its one answer.
  const std::string command = request.command;
  // Shared by the copies of the responder; the atomic exchange lets the first answer through and
  // drops later ones, even from different threads.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  request.respond = [answered, respond = std::move(request.respond)](Reply reply) {
    if (!answered->exchange(true)) respond(std::move(reply));
  };
  // Copied before the request is moved into dispatch, since the catch blocks still need it.
  Responder respond = request.respond;
  try {
    dispatch(std::move(request));
  } catch (const std::exception& e) {
    log_.line(fill("[bridge] {0} failed: {1}", {command, e.what()}));
    respond(Reply::error(fill("Command {0} failed: {1}", {command, e.what()})));
  } catch (...) {
    log_.line(fill("[bridge] {0} failed", {command}));
    respond(Reply::error(fill("Command {0} failed", {command})));
  }
}

void BridgeRouter::dispatch(BridgeRequest request) {
  const std::string& command = request.command;
  if (command.starts_with(k_service_prefix)) {
    // Asked before the lookup, so a window without permission gets the same error whether or not
    // the service exists.
    if (!acl_.admits(request.window_label, command)) {
      request.respond(Reply::error(fill("Command {0} not allowed by ACL", {command})));
      return;
    }
    std::string_view rest = std::string_view(command).substr(k_service_prefix.size());
    // The first bar separates the two names: "store|get" gives "store" and "get". Without a bar
    // the operation is empty.
    auto bar = rest.find('|');
    auto service = rest.substr(0, bar);
    auto operation = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
    if (!services_.has_service(service)) {
      request.respond(Reply::error(fill("plugin {0} not found", {service})));
      return;
    }
    // A byte payload cannot serve as JSON arguments, so the service receives an empty object
    // instead.
    Json args = std::holds_alternative<Json>(request.payload) ? std::get<Json>(request.payload) : Json::object();
    services_.call(service, operation, args, request.window_label, std::move(request.respond));
    return;
  }

  // `respond` is copied, not moved, because it is needed again when the handler returns false.
  CommandCall call{command, std::move(request.payload), std::move(request.headers), request.window_label,
                   request.respond};
  if (!invoke_handler_(std::move(call)))
    request.respond(Reply::error(fill("Command {0} not found", {command})));
}

}  // namespace vemora
