#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vemora {

// The window "main" as the set-up step and its handlers see it. `is_visible` and `show` may be
// called from any thread: the host passes them to the UI thread and waits for the answer.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Whether a whole web-view window labelled "main" exists.
  virtual bool exists() = 0;
  // Nothing when the question failed.
  virtual std::optional<bool> is_visible() = 0;
  virtual bool show() = 0;
  virtual bool unminimize() = 0;
  virtual bool set_focus() = 0;
  // Installs the web view's permission handler; false when it could not.
  virtual bool grant_permissions() = 0;
};

// Starts an unnamed, detached thread with the default stack; false when it could not.
class ThreadStarter {
 public:
  virtual ~ThreadStarter() = default;
  virtual bool start(std::function<void()> work) = 0;
};

class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void sleep(std::chrono::nanoseconds duration) = 0;
};

// Registers a URL scheme for the current user so that opening its links starts this program.
class SchemeRegistrar {
 public:
  virtual ~SchemeRegistrar() = default;
  // Nothing on success, else the system's error text of the first write that failed.
  virtual std::optional<std::string> register_scheme(const std::string& scheme) = 0;
};

// The deep-link service's own event, `deep-link://new-url`, with the opened URLs as JSON text.
class DeepLinkEvents {
 public:
  virtual ~DeepLinkEvents() = default;
  virtual void listen(std::function<void(const std::string& payload)> listener) = 0;
};

}  // namespace vemora
