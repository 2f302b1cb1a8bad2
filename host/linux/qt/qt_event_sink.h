#pragma once
#include "ports/event_sink.h"

namespace vemora {

class QtAppHost;
class WebWindows;

// Events to every page: callable from any thread, delivered on the UI thread.
class QtEventSink : public EventSink {
 public:
  QtEventSink(QtAppHost& loop, WebWindows& windows) : loop_(loop), windows_(windows) {}
  void emit(std::string_view name, const Json& payload) override;

 private:
  QtAppHost& loop_;
  WebWindows& windows_;
};

}  // namespace vemora
