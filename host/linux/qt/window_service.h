#pragma once
#include "linux/qt/qt_host_services.h"

class QScreen;

namespace vemora {

// Queries and changes of the program's windows (positions physical, sizes logical on input).
class WindowService : public ServiceOperations {
 public:
  explicit WindowService(ServiceHost& host) : host_(host) {}
  void call(std::string_view operation, const Json& args, const std::string& window_label, Responder respond) override;

 private:
  ServiceHost& host_;
};

// Monitor descriptions shared by the window and web-view services.
Json monitor_json(const QScreen* screen);

}  // namespace vemora
