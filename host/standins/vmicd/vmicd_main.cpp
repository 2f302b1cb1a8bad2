// vemora-vmicd: stands in for the virtual audio driver on Linux. It creates the shared ring,
// exposes the "Vemora Virtual Microphone" source on the PulseAudio (or pipewire-pulse) server
// as a pipe-fed source and feeds the ring into it in real time. Runs in the foreground until
// SIGTERM or SIGINT, then removes its source, pipe and shared object.
// libpulse itself, not linux/pulse/: the stand-in runs on libpulse's event loop, which the wrapper does not offer.
#include <pulse/pulseaudio.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "linux/posix_shared_section.h"
#include "linux/realtime_audio_thread.h"
#include "linux/stand_in_log.h"
#include "standins/vmicd/pulse_virtual_source.h"
#include "standins/vmicd/ring_object.h"

namespace {

using namespace vemora;

void usage(FILE* to) {
  std::fprintf(to,
               "usage: vemora-vmicd [--ring NAME] [--capacity SLOTS]\n"
               "  --ring NAME        shared-memory object (default $%s or %s)\n"
               "  --capacity SLOTS   sample slots in use, 1..%u (default %u)\n",
               k_vmic_ring_env, k_vmic_ring_default_object, VMIC_RING_SLOTS, VMIC_RING_SLOTS);
}

void log_line(const std::string& text) { stand_in_log("vemora-vmicd", text); }

struct Options {
  std::string ring;
  std::uint32_t capacity = VMIC_RING_SLOTS;
};

bool parse(int argc, char** argv, Options& options) {
  const char* env = std::getenv(k_vmic_ring_env);
  options.ring = env && *env ? env : k_vmic_ring_default_object;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--ring" || arg == "--capacity") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--ring") {
        options.ring = value;
        continue;
      }
      char* end = nullptr;
      unsigned long n = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || n < 1 || n > VMIC_RING_SLOTS) return false;
      options.capacity = static_cast<std::uint32_t>(n);
    } else {
      return false;
    }
  }
  return true;
}

// A name that goes into the sound server's module arguments between double quotes.
bool plain_object_name(const std::string& name) {
  if (name.size() < 2 || name.size() > 200 || name[0] != '/') return false;
  for (char c : name.substr(1))
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

// The source on the sound server for as long as the daemon runs: when the server goes away
// (restarted, or crashed), the source is made again once a server answers, on the same ring.
struct Daemon {
  pa_mainloop* loop = nullptr;
  pa_mainloop_api* api = nullptr;
  RingObject* ring = nullptr;
  std::string ring_name;
  std::unique_ptr<PulseVirtualSource> source;
  pa_time_event* retry = nullptr;
  bool ready_once = false;
  // While the server is away it is tried again every 500 ms: the loss is said once, not per try.
  bool server_away = false;
  bool stopping = false;
  int exit_code = 0;

  void quit(int code) {
    exit_code = code;
    pa_mainloop_quit(loop, code);
  }

  void connect() {
    source = std::make_unique<PulseVirtualSource>(
        api, *ring, VirtualSourceNames{ring_name},
        [this] {
          if (!ready_once) {
            if (auto broken = ring->mark_ready()) return stop_with(*broken);
          }
          log_line(std::string(ready_once ? "back on the sound server" : "ready") + ": ring " + ring_name +
                   ", source " + source->source_name());
          ready_once = true;
          server_away = false;
        },
        [this](const std::string& failure) { on_source_end(failure); });
    source->start();
  }

  void on_source_end(const std::string& failure) {
    if (stopping || failure.empty()) return quit(failure.empty() ? exit_code : 1);
    // Before the first source is up a missing server is an error to report, not to wait out.
    if (!ready_once || !source->server_lost()) {
      log_line(failure);
      return quit(1);
    }
    if (!server_away) {
      log_line(failure);
      log_line("the sound server went away: the source comes back when it answers again");
      server_away = true;
    }
    schedule_retry();
  }

  void schedule_retry() {
    struct timeval tv;
    pa_timeval_add(pa_gettimeofday(&tv), 500 * 1000);
    retry = api->time_new(api, &tv, on_retry_due, this);
  }

  static void on_retry_due(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* p) {
    auto* self = static_cast<Daemon*>(p);
    api->time_free(e);
    self->retry = nullptr;
    // The old source is let go here, outside its own callbacks.
    self->source.reset();
    self->connect();
  }

  void stop_with(const std::string& failure) {
    if (!failure.empty()) log_line(failure);
    exit_code = failure.empty() ? 0 : 1;
    stop();
  }

  void stop() {
    stopping = true;
    if (retry) {
      api->time_free(retry);
      retry = nullptr;
    }
    if (source && !source->ended())
      source->stop();
    else
      quit(exit_code);
  }
};

void on_signal(pa_mainloop_api*, pa_signal_event*, int sig, void* p) {
  auto* daemon = static_cast<Daemon*>(p);
  log_line(std::string("stopping on ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
  daemon->stop();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    usage(stdout);
    return 0;
  }
  Options options;
  if (!parse(argc, argv, options)) {
    usage(stderr);
    return 2;
  }
  if (!plain_object_name(options.ring)) {
    log_line("ring name " + options.ring + ": a '/' and then letters, digits, '_', '-' or '.' only");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  // The one thread that feeds the source on the device clock: a busy machine must not hold it
  // back, or the meeting hears a hole.
  if (auto refused = raise_to_realtime_audio()) log_line("feeding without real-time priority: " + *refused);

  // Signals are handled from before the ring exists until after it is gone.
  Daemon daemon;
  daemon.loop = pa_mainloop_new();
  daemon.api = pa_mainloop_get_api(daemon.loop);
  pa_signal_init(daemon.api);
  pa_signal_new(SIGTERM, on_signal, &daemon);
  pa_signal_new(SIGINT, on_signal, &daemon);

  std::string error;
  auto ring = RingObject::create(options.ring, options.capacity, error);
  int exit_code = 1;
  if (!ring) {
    log_line(error);
  } else {
    daemon.ring = ring.get();
    daemon.ring_name = options.ring;
    daemon.connect();
    int ret = 0;
    pa_mainloop_run(daemon.loop, &ret);
    exit_code = daemon.exit_code;
  }
  // A second SIGTERM or SIGINT (a terminal's Ctrl-C reaches every process of its group) must
  // not end the process between giving up the handlers and removing the ring.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  sigprocmask(SIG_BLOCK, &stop_signals, nullptr);
  pa_signal_done();
  // The source disconnects before the loop it runs on goes away.
  daemon.source.reset();
  ring.reset();
  pa_mainloop_free(daemon.loop);
  return exit_code;
}
