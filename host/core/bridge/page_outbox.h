#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vemora {

// The messages of one page's channel. Every message crossing the channel costs both sides a
// serialisation and a wake-up, so the first message sent while a page call is being handled
// (its reply, as a rule) goes back inside that call's own answer instead of as a message of its
// own; but only when nothing sent before it still waits in the queue, so that the page sees the
// messages in the order they were sent.
// Made with std::make_shared: queued work holds it weakly.
class PageOutbox : public std::enable_shared_from_this<PageOutbox> {
 public:
  struct Ports {
    // Sends a message at once; called on the call thread only.
    std::function<void(std::string message)> emit;
    // Runs work on the call thread later, in the order handed over; callable from any thread.
    std::function<void(std::function<void()> work)> queue;
    std::function<bool()> on_call_thread;
  };

  explicit PageOutbox(Ports ports) : ports_(std::move(ports)) {}

  // Handles one page call on the call thread; answers the message that rides back inside the
  // call's answer, or none. Calls may nest (a command that runs a local event loop).
  std::optional<std::string> during_call(const std::function<void()>& handle);

  // From any thread.
  void send(std::string message);

 private:
  struct Call {
    bool open = false;
    std::optional<std::string> answer;
  };

  void enqueue(std::string message);

  Ports ports_;
  std::atomic<int> waiting_{0};
  Call call_;  // touched on the call thread only
};

}  // namespace vemora
