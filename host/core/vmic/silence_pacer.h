#pragma once
#include <cstdint>

namespace vemora {

// How much silence the virtual microphone's source owes its recorders. What the writer puts in
// the ring goes out at once, at the writer's own pace, so nothing waits in the ring. Only once
// the writer has fallen more than `grace` samples behind the clock (it stopped, or stalls) does
// silence fill in, enough to keep the source `grace` behind the clock; a stall longer than
// `max_backlog` is skipped rather than made up in one burst.
class SilencePacer {
 public:
  SilencePacer(std::uint64_t grace, std::uint64_t max_backlog) : grace_(grace), max_backlog_(max_backlog) {}

  // Recording begins: the clock starts from zero.
  void restart() { sent_ = 0; }
  // Samples of silence to send now, `due` being the samples the clock owes since the restart.
  std::uint64_t silence(std::uint64_t due) {
    if (due > sent_ + max_backlog_) sent_ = due - max_backlog_;
    return due > sent_ + grace_ ? due - grace_ - sent_ : 0;
  }
  // Samples (written or silence) that went out.
  void sent(std::uint64_t n) { sent_ += n; }

 private:
  std::uint64_t grace_;
  std::uint64_t max_backlog_;
  std::uint64_t sent_ = 0;
};

}  // namespace vemora
