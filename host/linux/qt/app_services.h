/*
 * Declares six handlers for calls from the pages that share one entry point: call() takes an
 * operation name, JSON arguments and the caller's name, and the answer goes out through the
 * responder. Five of them act through a ServiceHost that they hold by reference and do not own, so
 * the host must outlive them.
 */
#pragma once
#include <atomic>

#include "linux/qt/qt_host_services.h"

namespace vemora {

class WebviewService : public ServiceOperations {
 public:
  explicit WebviewService(ServiceHost& host) : host_(host) {}
  void call(std::string_view op, const Json& args, const std::string& caller, Responder respond) override;

 private:
  ServiceHost& host_;
};

// Page-side listeners live in the bridge script; the host hands out their ids and relays emits.
class EventService : public ServiceOperations {
 public:
  explicit EventService(ServiceHost& host) : host_(host) {}
  void call(std::string_view op, const Json& args, const std::string& caller, Responder respond) override;

 private:
  ServiceHost& host_;
  // Atomic, so that increments from several threads cannot yield the same number; it begins at 1
  // and, being 32 bits wide, would wrap to 0 after 4294967295.
  std::atomic<std::uint32_t> next_id_{1};
};

class AppService : public ServiceOperations {
 public:
  explicit AppService(ServiceHost& host) : host_(host) {}
  void call(std::string_view op, const Json& args, const std::string& caller, Responder respond) override;

 private:
  ServiceHost& host_;
};

// Keeps no host and no state between calls.
class PathService : public ServiceOperations {
 public:
  void call(std::string_view op, const Json& args, const std::string& caller, Responder respond) override;
};

class ProcessService : public ServiceOperations {
 public:
  explicit ProcessService(ServiceHost& host) : host_(host) {}
  void call(std::string_view op, const Json& args, const std::string& caller, Responder respond) override;

 private:
  ServiceHost& host_;
};

// Native message dialogs; the answer is the label of the chosen button.
class DialogService : public ServiceOperations {
 public:
  explicit DialogService(ServiceHost& host) : host_(host) {}
  void call(std::string_view op, const Json& args, const std::string& caller, Responder respond) override;

 private:
  ServiceHost& host_;
};

}  // namespace vemora
