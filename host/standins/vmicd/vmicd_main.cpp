// vemora-vmicd: stands in for the virtual audio driver on Linux. It creates the shared ring,
// exposes the "Vemora Virtual Microphone" source on the PulseAudio (or pipewire-pulse) server
// as a pipe-fed source and feeds the ring into it in real time. Runs in the foreground until
// SIGTERM or SIGINT, then removes its source, pipe and shared object.
#include <pulse/pulseaudio.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "linux/posix_shared_section.h"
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

struct Daemon {
  pa_mainloop* loop = nullptr;
  PulseVirtualSource* source = nullptr;
  int exit_code = 0;
};

void on_signal(pa_mainloop_api*, pa_signal_event*, int sig, void* p) {
  auto* daemon = static_cast<Daemon*>(p);
  log_line(std::string("stopping on ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
  daemon->source->stop();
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
  std::signal(SIGPIPE, SIG_IGN);

  std::string error;
  auto ring = RingObject::create(options.ring, options.capacity, error);
  if (!ring) {
    log_line(error);
    return 1;
  }

  Daemon daemon;
  daemon.loop = pa_mainloop_new();
  pa_mainloop_api* api = pa_mainloop_get_api(daemon.loop);
  pa_signal_init(api);
  pa_signal_new(SIGTERM, on_signal, &daemon);
  pa_signal_new(SIGINT, on_signal, &daemon);

  auto source = std::make_unique<PulseVirtualSource>(
      api, ring->ring(), VirtualSourceNames{},
      [&] {
        ring->mark_ready();
        log_line("ready: ring " + options.ring + ", source vemora_vmic");
      },
      [&](const std::string& failure) {
        if (!failure.empty()) log_line(failure);
        daemon.exit_code = failure.empty() ? 0 : 1;
        pa_mainloop_quit(daemon.loop, daemon.exit_code);
      });
  daemon.source = source.get();
  source->start();

  int ret = 0;
  pa_mainloop_run(daemon.loop, &ret);
  pa_signal_done();
  // The source disconnects before the loop it runs on goes away.
  source.reset();
  pa_mainloop_free(daemon.loop);
  return daemon.exit_code;
}
