/*
 * Runs a browser sign-in through a loopback endpoint. The bound command checks the base URL, opens
 * a listener, makes a nonce, starts a thread that answers callbacks, then opens the page with the
 * port and nonce in its URL. The thread delivers the tokens through the event sink, while the
 * command's own reply carries just the URL.
 */
#include "core/auth/external_auth.h"

#include <memory>

#include "core/auth/auth_callback_request.h"
#include "core/shell/shell_commands.h"

namespace vemora {

std::string format_nonce(const std::array<std::uint8_t, 8>& bytes) {
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string nonce;
  // High half first and one digit per half, so 0x0A gives "0a" and the length stays 16.
  for (std::uint8_t b : bytes) {
    nonce += k_digits[b >> 4];
    nonce += k_digits[b & 0xF];
  }
  return nonce;
}

std::string auth_page_url(const std::string& base_url, std::uint16_t port, const std::string& nonce) {
  return base_url + "/desktop-auth?port=" + std::to_string(port) + "&nonce=" + nonce;
}

void serve_auth_callback(CallbackListener& listener, const std::string& nonce, EventSink& events,
                         std::chrono::milliseconds lifetime) {
  // One deadline covers the whole attempt, so invalid requests do not extend it.
  auto until = std::chrono::steady_clock::now() + lifetime;
  while (auto line = listener.next_line(until)) {
    CallbackCheck check = check_callback_line(line->bytes, nonce);
    if (check.verdict == CallbackVerdict::CloseUnanswered) {
      listener.close_unanswered(line->connection);
      continue;
    }
    bool valid = check.verdict == CallbackVerdict::Valid;
    // An invalid callback is answered too, but the loop goes on, so a stray request does not end
    // the attempt.
    listener.answer(line->connection, callback_answer(valid));
    if (valid) {
      events.emit("auth-callback", to_json(check.tokens));
      return;
    }
  }
}

void bind_external_auth(CommandBodies& bodies, ExternalAuthPorts ports, ExternalAuthLimits limits) {
  // Copying `ports` copies references, so the objects behind them have to outlive the bound
  // command.
  bodies.begin_external_auth = [ports, limits](const std::string& base_url) {
    if (!is_web_url(base_url)) return Reply::error("baseUrl must be an absolute http or https URL");
    auto opened = ports.listeners.open_loopback(limits.listener);
    if (!opened) return Reply::error(opened.error());
    // Shared because the thread and this command both use it: the port is read below, when the
    // thread may already have finished.
    std::shared_ptr<CallbackListener> listener = std::move(opened.value());
    std::array<std::uint8_t, 8> bytes{};
    if (!ports.random.fill(bytes)) return Reply::error("the system's random source failed");
    std::string nonce = format_nonce(bytes);
    // The thread owns the listener; it is serving before the browser is asked to open the page.
    EventSink& events = ports.events;
    auto lifetime = limits.attempt_lifetime;
    if (!ports.threads.start([listener, nonce, &events, lifetime] {
          serve_auth_callback(*listener, nonce, events, lifetime);
        }))
      return Reply::error("the sign-in endpoint could not start its thread");
    // The page shows the address when the browser does not start, for the user to open by hand.
    std::string url = auth_page_url(base_url, listener->port(), nonce);
    open_url(ports.browser, url, [&events](const std::string& reason) {
      events.emit("auth-browser-failed", Json{{"reason", reason}});
    });
    return Reply::json(Json{{"url", url}});
  };
}

}  // namespace vemora
