/*
 * Prepares the main window at start-up and brings it forward when a link is opened or a second
 * instance starts. Set-up also starts a thread that shows the window if it is still hidden after a
 * delay, listens for links and registers the URL schemes. Both events end in the same raising
 * step.
 */
#include "core/shell/main_window_handlers.h"

#include <cctype>
#include <chrono>

#include "base/reply.h"

namespace vemora {

bool is_absolute_url(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text.substr(0, colon))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 0x20) return false;  // spaces and controls never stand in a URL
  return colon + 1 < text.size();
}

std::optional<std::string> MainWindowHandlers::setup_app() {
  if (window_.exists()) window_.grant_permissions();  // a failure leaves the web view's own handling
  if (window_.exists() && !threads_.start([this] { show_if_hidden_later(); })) exit_.fatal("failed to spawn thread");
  deep_links_.listen([this](const std::string& payload) { on_open_url_focus(payload); });
  // The first failure ends the loop, leaving later schemes unregistered.
  for (const auto& scheme : url_schemes_)
    if (auto error = schemes_.register_scheme(scheme)) return error;
  return std::nullopt;
}

void MainWindowHandlers::show_if_hidden_later() {
  // 1 s plus 500,000,000 ns makes 1.5 s.
  sleeper_.sleep(std::chrono::seconds(1) + std::chrono::nanoseconds(500'000'000));
  auto visible = window_.is_visible();
  // A failed visibility query counts as hidden.
  if (!visible || !*visible) window_.show();
}

void MainWindowHandlers::on_open_url_focus(const std::string& payload) {
  // With exceptions off, malformed JSON yields a discarded value.
  Json urls = Json::parse(payload, nullptr, false);
  if (urls.is_discarded() || !urls.is_array()) return;
  // One bad entry rejects the whole list; an empty list still raises the window.
  for (const auto& url : urls)
    if (!url.is_string() || !is_absolute_url(url.get<std::string>())) return;
  bring_forward();
}

void MainWindowHandlers::on_second_instance(const std::vector<std::string>&, const std::string&) { bring_forward(); }

void MainWindowHandlers::bring_forward() {
  if (!window_.exists()) return;
  window_.unminimize();
  window_.show();
  window_.set_focus();
}

}  // namespace vemora
