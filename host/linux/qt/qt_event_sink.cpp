/*
 * Queues a broadcast with its own copies of name and payload, so the caller's `string_view` may
 * end before the UI thread runs it.
 */
#include "linux/qt/qt_event_sink.h"

#include "linux/qt/qt_app_host.h"
#include "linux/qt/web_windows.h"

namespace vemora {

void QtEventSink::emit(std::string_view name, const Json& payload) {
  loop_.post_to_ui([&windows = windows_, name = std::string(name), payload] { windows.broadcast(name, payload); });
}

}  // namespace vemora
