// Headless command runner: the program's dispatcher and Linux adapters without a web view.
// stdin: one call per line, each started once the one before has answered, so that a script's
// lines act in order; stdout: one JSON line per reply or event, in the order they happen.
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>

#include "app/wiring/command_wiring.h"
#include "core/commands/invoke_handler.h"
#include "core/headless/command_line.h"
#include "core/state/managed_states.h"
#include "linux/interrupted_calls.h"
#include "linux/stderr_log.h"
#include "tools/asset_flags.h"

namespace {

class StdoutLines {
 public:
  // One write per line (an event line carries 10 KB of audio, say): stdio would cut it into
  // pieces of its buffer's size.
  void write(std::string line) {
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    std::string_view left = line;
    while (!left.empty()) {
      const ssize_t n = vemora::retry_interrupted([&] { return ::write(STDOUT_FILENO, left.data(), left.size()); });
      if (n <= 0) return;  // a reader that went away: nothing left to tell
      left.remove_prefix(static_cast<std::size_t>(n));
    }
  }

 private:
  std::mutex mutex_;
};

class StdoutEvents : public vemora::EventSink {
 public:
  explicit StdoutEvents(StdoutLines& out) : out_(out) {}
  void emit(std::string_view name, const vemora::Json& payload) override {
    out_.write(vemora::format_event_line(name, payload));
  }

 private:
  StdoutLines& out_;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace vemora;
  if (auto code = run_asset_flags(argc, argv)) return *code;
  // Calls are read with std::getline, replies written through C stdio: unsynced, std::cin reads
  // its lines in blocks rather than one getc per character.
  std::ios::sync_with_stdio(false);
  StdoutLines out;
  StdoutEvents events(out);
  StderrLog log;

  StateStore states([&](const std::string& message) {
    log.line(message);
    std::_Exit(101);
  });
  manage_program_states(states);

  WiringContext wiring{events, log, nullptr};
  TaskRuntime runtime;
  CommandDispatcher dispatcher(make_command_bodies(wiring, states), runtime);

  std::string line;
  std::uint64_t call_id = 0;
  while (std::getline(std::cin, line)) {
    std::string error;
    auto parsed = parse_command_line(line, error);
    if (!parsed && error.empty()) continue;  // a blank line is no call
    ++call_id;
    if (!parsed) {
      out.write(format_reply_line(call_id, Reply::error(error)));
      continue;
    }
    std::mutex answered_mutex;
    std::condition_variable answered_signal;
    bool answered = false;
    CommandCall call{parsed->command, std::move(parsed->payload), std::move(parsed->headers), "main",
                     [&, call_id](Reply reply) {
                       out.write(format_reply_line(call_id, reply));
                       std::lock_guard lock(answered_mutex);
                       answered = true;
                       answered_signal.notify_all();
                     }};
    std::string name = call.command;
    if (!dispatcher.invoke_handler(std::move(call))) {
      out.write(format_reply_line(call_id, Reply::error("Command " + name + " not found")));
      continue;
    }
    std::unique_lock lock(answered_mutex);
    answered_signal.wait(lock, [&] { return answered; });
  }
  runtime.wait_idle();
  // Capture threads may still run; end without tearing down what they use.
  std::_Exit(0);
}
