#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/config/app_config.h"
#include "ports/host_services.h"

namespace vemora {

class WebWindow;

// What the host's services need from the application host.
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  virtual WebWindow* window(const std::string& label) = 0;
  virtual std::vector<WebWindow*> windows() = 0;
  virtual void broadcast(std::string_view event, const Json& payload) = 0;
  virtual void send_to(const std::string& label, std::string_view event, const Json& payload) = 0;
  virtual const AppConfig& config() = 0;
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
};

// A group of operations of one service ("window", "event" ...).
class ServiceOperations {
 public:
  virtual ~ServiceOperations() = default;
  virtual void call(std::string_view operation, const Json& args, const std::string& window_label,
                    Responder respond) = 0;
};

// The host's own services on Qt; runs on the UI thread.
class QtHostServices : public HostServices {
 public:
  explicit QtHostServices(ServiceHost& host);
  ~QtHostServices() override;
  bool has_service(std::string_view service) const override;
  void call(std::string_view service, std::string_view operation, const Json& args, const std::string& window_label,
            Responder respond) override;
  void add(std::string name, std::unique_ptr<ServiceOperations> operations);

 private:
  std::map<std::string, std::unique_ptr<ServiceOperations>, std::less<>> services_;
};

}  // namespace vemora
