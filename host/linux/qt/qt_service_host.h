#pragma once
#include "linux/qt/service_host.h"

namespace vemora {

class QtAppHost;
class WebWindows;

// What the host's services reach of the Qt host: its windows, its configuration, its end.
class QtServiceHost : public ServiceHost {
 public:
  QtServiceHost(QtAppHost& loop, WebWindows& windows, LogSink& log) : loop_(loop), windows_(windows), log_(log) {}
  WebWindow* window(const std::string& label) override;
  std::vector<WebWindow*> windows() override;
  void broadcast(std::string_view event, const Json& payload) override;
  void send_to(const std::string& label, std::string_view event, const Json& payload) override;
  const AppConfig& config() override;
  LogSink& log() override { return log_; }
  void exit(int code) override;
  void restart() override;

 private:
  QtAppHost& loop_;
  WebWindows& windows_;
  LogSink& log_;
};

}  // namespace vemora
