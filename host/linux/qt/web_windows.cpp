/*
 * Looks up open windows by label and sends events to their pages. The map holds bare pointers and
 * deletes nothing, so remove an entry before its window is deleted.
 */
#include "linux/qt/web_windows.h"

#include "linux/qt/bridge_channel.h"
#include "linux/qt/web_window.h"

namespace vemora {

WebWindow* WebWindows::find(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

// Label order; later adds and removes do not change the returned list.
std::vector<WebWindow*> WebWindows::all() const {
  std::vector<WebWindow*> out;
  for (auto& [label, w] : windows_) out.push_back(w);
  return out;
}

void WebWindows::broadcast(std::string_view event, const Json& payload) const {
  for (auto& [label, w] : windows_) w->channel()->endpoint()->send_event(event, payload);
}

void WebWindows::send_to(const std::string& label, std::string_view event, const Json& payload) const {
  if (WebWindow* w = find(label)) w->channel()->endpoint()->send_event(event, payload);
}

}  // namespace vemora
