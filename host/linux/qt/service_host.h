/*
 * Defines the interface through which services reach windows, events, configuration and the
 * program's life without knowing the application class.
 */
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/app_config_records.h"
#include "base/reply.h"
#include "ports/log_sink.h"

namespace vemora {

class WebWindow;

// What the host's services need from the application host.
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  // Null when no window has the label, so check the result before use.
  virtual WebWindow* window(const std::string& label) = 0;
  virtual std::vector<WebWindow*> windows() = 0;
  virtual void broadcast(std::string_view event, const Json& payload) = 0;
  // Reaches one window by label, where broadcast names none.
  virtual void send_to(const std::string& label, std::string_view event, const Json& payload) = 0;
  virtual const AppConfig& config() = 0;
  virtual LogSink& log() = 0;
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
};

}  // namespace vemora
