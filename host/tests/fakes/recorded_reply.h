#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/reply.h"

namespace vemora {

// Collects the one reply of a call, from whichever thread sends it.
class RecordedReply {
 public:
  Responder responder() {
    return [this](Reply reply) {
      std::lock_guard lock(mutex_);
      reply_ = std::move(reply);
      ++count_;
      arrived_.notify_all();
    };
  }
  // Waits (bounded) for the reply; nothing when none came.
  std::optional<Reply> wait() {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(5), [this] { return reply_.has_value(); });
    return reply_;
  }
  std::optional<Reply> now() {
    std::lock_guard lock(mutex_);
    return reply_;
  }
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Reply> reply_;
  int count_ = 0;
};

}  // namespace vemora
