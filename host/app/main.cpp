// The program: the Qt web-view host with the command bodies bound to their Linux adapters.
#include "app/wiring/build_context.h"
#include "app/wiring/command_wiring.h"
#include "app/wiring/qt/wired_page_bridge.h"
#include "app/wiring/qt/wired_profile_placement.h"
#include "core/config/app_config.h"
#include "core/shell/main_window_handlers.h"
#include "core/startup/run.h"
#include "linux/desktop_scheme_registrar.h"
#include "linux/posix_process.h"
#include "linux/qt/qt_app_host.h"
#include "linux/qt/qt_main_window.h"
#include "linux/stderr_log.h"
#include "linux/system_random.h"
#ifdef VEMORA_AGAINST_STANDINS
#include "app/standin_settings.h"
#endif

// The adapters are locals of main that run and the hooks use by reference, so they must stay
// declared before the objects built on them and live until run is done.
int main(int argc, char** argv) {
  using namespace vemora;
  StderrLog log;
  SystemRandom random;
  PosixStackThreadRunner threads;
  PosixProcessExit exit;

  // Both lambdas below capture profile by reference, so it is declared before the host and
  // destroyed after it. The second one calls placement(), which dereferences a pointer that only
  // choose() fills, so the host has to choose the folder before it asks for a page bridge.
  WiredProfilePlacement profile(log);
  QtAppHost host(
      argc, argv, log, exit, [&profile](const std::string& folder) { return profile.choose(folder); },
      [&profile](PageBridgeInputs inputs) { return std::make_unique<WiredPageBridge>(std::move(inputs), profile.placement()); });
  WiringContext wiring{host.events(), log, &host.window_placer()};

  const AppConfig config = make_app_config();
  std::vector<std::string> schemes;
  // config is const, so operator[] can't add a missing key: the deep-link path has to exist in the
  // configuration. An entry that is not a string makes get throw.
  for (const auto& s : config.plugins["deep-link"]["desktop"]["schemes"]) schemes.push_back(s.get<std::string>());
  QtMainWindow main_window(host);
  DetachedThreadStarter thread_starter;
  SystemSleeper sleeper;
  DesktopSchemeRegistrar registrar(config.identifier, config.product_name);
  MainWindowHandlers handlers(main_window, thread_starter, sleeper, registrar, host.deep_links(), exit, schemes);

  RunHooks hooks;
  hooks.setup_app = [&handlers] { return handlers.setup_app(); };
  hooks.on_second_instance = [&handlers](const std::vector<std::string>& args, const std::string& cwd) {
    handlers.on_second_instance(args, cwd);
  };
#ifdef VEMORA_AGAINST_STANDINS
  hooks.build_context = [] {
    // Only the context's configuration is overridden; config above comes from its own
    // make_app_config call and keeps the built-in values.
    GeneratedContext context = build_context();
    apply_standin_settings(context.config);
    return context;
  };
#else
  hooks.build_context = build_context;
#endif
  // The bodies need the state store, so they are built when run calls this hook with it, not here.
  hooks.make_command_bodies = [&wiring](const StateStore& states) { return make_command_bodies(wiring, states); };
  run({random, host, threads, exit, log}, std::move(hooks));
}
