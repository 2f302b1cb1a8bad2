#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "core/commands/command_bodies.h"
#include "ports/callback_listener.h"
#include "ports/event_sink.h"
#include "ports/main_window.h"
#include "ports/random_source.h"
#include "ports/shell_system.h"

namespace vemora {

struct ExternalAuthPorts {
  CallbackListenerFactory& listeners;
  RandomSource& random;
  BrowserLauncher& browser;
  ThreadStarter& threads;
  EventSink& events;
};

struct ExternalAuthLimits {
  CallbackListenerLimits listener;
  // An attempt without a valid callback ends after this, so repeated clicks do not pile up.
  std::chrono::milliseconds attempt_lifetime = std::chrono::minutes(10);
};

// 64 bits as exactly 16 lower-case hexadecimal digits, leading zeros kept.
std::string format_nonce(const std::array<std::uint8_t, 8>& bytes);

// "{base}/desktop-auth?port={port}&nonce={nonce}", the base as it stands.
std::string auth_page_url(const std::string& base_url, std::uint16_t port, const std::string& nonce);

// Serves one attempt: answers every request line until a valid callback, which is emitted as
// "auth-callback"; ends then or when the attempt's lifetime has passed.
void serve_auth_callback(CallbackListener& listener, const std::string& nonce, EventSink& events,
                         std::chrono::milliseconds lifetime);

// Binds `begin_external_auth`: opens the endpoint, starts its thread, then opens the sign-in page.
void bind_external_auth(CommandBodies& bodies, ExternalAuthPorts ports, ExternalAuthLimits limits = {});

}  // namespace vemora
