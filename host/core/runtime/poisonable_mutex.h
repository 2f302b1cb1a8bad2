#pragma once
#include <exception>
#include <mutex>
#include <optional>

namespace vemora {

inline constexpr const char* k_poisoned_lock_text = "poisoned lock: another task failed inside";

// A mutex that stays broken once a holder failed (threw) while holding it, so later holders
// do not see half-changed state.
class PoisonableMutex {
 public:
  class Guard {
   public:
    explicit Guard(PoisonableMutex& m) : m_(&m), lock_(m.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) m_->poisoned_ = true;
    }

   private:
    PoisonableMutex* m_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  // The guard, or nothing when the lock is broken.
  std::optional<Guard> lock() {
    Guard guard(*this);
    if (poisoned_) return std::nullopt;
    return std::optional<Guard>(std::move(guard));
  }

  // Marks the lock broken, as a failing holder would.
  void poison() { poisoned_ = true; }
  bool poisoned() const { return poisoned_; }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;  // only touched under mutex_ (or by poison() in tests)
};

}  // namespace vemora
