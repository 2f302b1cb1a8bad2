#pragma once
#include <optional>
#include <string>
#include <vector>

#include "ports/app_host.h"
#include "ports/main_window.h"

namespace vemora {

// The set-up step and the handlers that bring the window "main" forward. None of them passes
// anything to the page.
class MainWindowHandlers {
 public:
  MainWindowHandlers(MainWindow& window, ThreadStarter& threads, Sleeper& sleeper, SchemeRegistrar& schemes,
                     DeepLinkEvents& deep_links, ProcessExit& exit, std::vector<std::string> url_schemes)
      : window_(window), threads_(threads), sleeper_(sleeper), schemes_(schemes), deep_links_(deep_links),
        exit_(exit), url_schemes_(std::move(url_schemes)) {}

  // Runs on the UI thread once "main" exists; answers the error that ends the program.
  std::optional<std::string> setup_app();
  void show_if_hidden_later();
  void on_open_url_focus(const std::string& payload);
  void on_second_instance(const std::vector<std::string>& args, const std::string& cwd);

 private:
  void bring_forward();

  MainWindow& window_;
  ThreadStarter& threads_;
  Sleeper& sleeper_;
  SchemeRegistrar& schemes_;
  DeepLinkEvents& deep_links_;
  ProcessExit& exit_;
  std::vector<std::string> url_schemes_;
};

// Whether `text` parses as an absolute URL (a scheme, ":" and more).
bool is_absolute_url(std::string_view text);

}  // namespace vemora
