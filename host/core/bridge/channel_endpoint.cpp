/*
 * Turns each page message into either a routed request or an asset lookup, and turns the outcome
 * back into a JSON message. An invoke becomes a BridgeRequest whose respond function carries the
 * reply ids, and the router takes it from there. An asset request never reaches the router, so its
 * key and origin are checked here. Messages that cannot be understood are logged and get no reply.
 */
#include "core/bridge/channel_endpoint.h"

#include "core/bridge/bridge_key.h"
#include "core/commands/call_headers.h"
#include "core/text/base64.h"
#include "core/text/json_text.h"

namespace vemora {

namespace {

// A field of another type counts as absent: a callback of 7 gives nothing, just like a missing
// one.
std::optional<std::string> text_field(const Json& message, const char* name) {
  auto it = message.find(name);
  if (it == message.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

// JSON strings cannot hold raw bytes, so these travel as base64 under a field name of their own.
std::string reply_message(std::string_view callback, const Reply& reply) {
  Json out;
  out["kind"] = "reply";
  out["callback"] = callback;
  out["ok"] = reply.ok;
  out["contentType"] = reply.body.content_type();
  if (reply.body.is_bytes())
    out["bodyB64"] = base64_encode(reply.body.bytes());
  else if (reply.body.is_text())
    out["body"] = reply.body.text();
  else
    out["body"] = reply.body.json();
  return json_text(out);
}

void ChannelEndpoint::receive(std::string_view text) {
  // With exceptions turned off, malformed text comes back as a discarded value, which the next
  // check catches.
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    log_.line("[bridge] dropped a message that is not a JSON object");
    return;
  }
  auto kind = text_field(message, "kind").value_or("");
  if (kind == "asset") {
    serve_asset(message);
    return;
  }
  if (kind != "invoke") {
    log_.line("[bridge] dropped a message of unknown kind");
    return;
  }

  BridgeRequest request;
  request.key = text_field(message, "key");
  request.origin = text_field(message, "origin");
  request.callback_id = text_field(message, "callback");
  request.error_id = text_field(message, "error");
  request.command = text_field(message, "cmd").value_or("");
  request.window_label = window_label_;
  if (auto b64 = text_field(message, "payloadB64")) {
    auto bytes = base64_decode(*b64);
    request.payload = bytes ? std::move(*bytes) : Bytes{};
  } else if (auto it = message.find("payload"); it != message.end()) {
    request.payload = *it;
  }
  if (auto it = message.find("headers"); it != message.end()) request.headers = call_headers(*it);
  std::string callback = request.callback_id.value_or("");
  std::string error = request.error_id.value_or("");
  auto send = send_;
  // Captures copies of the sender and both ids instead of this, so a late reply does not depend on
  // the endpoint still existing.
  request.respond = [send, callback, error](Reply reply) {
    // The page resolves through one id and rejects through the other; both are carried.
    send(reply_message(reply.ok ? callback : error, reply));
  };
  router_.handle(std::move(request));
}

void ChannelEndpoint::serve_asset(const Json& message) {
  auto key = text_field(message, "key");
  if (!key || !bridge_key_equals(key_, *key)) {
    log_.line("[bridge] dropped a request that carried a wrong bridge key");
    return;
  }
  auto callback = text_field(message, "callback").value_or("");
  auto origin = text_field(message, "origin").value_or("");
  auto path = text_field(message, "path");
  // The key has matched by now, so a refusal from here on is answered, not just logged.
  if (url_origin(origin) != app_origin_ || !path) {
    send_(reply_message(callback, Reply::error("asset requests come from the program's own pages only")));
    return;
  }
  auto asset = assets_ ? assets_(*path) : std::nullopt;
  if (!asset) {
    send_(reply_message(callback, Reply::error("no asset at " + *path)));
    return;
  }
  Json out;
  out["kind"] = "reply";
  out["callback"] = callback;
  out["ok"] = true;
  out["contentType"] = asset->content_type;
  out["bodyB64"] = base64_encode(asset->bytes);
  send_(out.dump());
}

void ChannelEndpoint::send_event(std::string_view name, const Json& payload) {
  // Put together in place: the payload (20 ms of audio, say) is not copied into a message object.
  send_("{\"kind\":\"event\",\"event\":" + json_text(Json(std::string(name))) + ",\"payload\":" + json_text(payload) +
        "}");
}

}  // namespace vemora
