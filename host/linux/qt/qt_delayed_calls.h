#pragma once
#include <QObject>

#include "ports/delayed_calls.h"

namespace vemora {

// Qt's single-shot timers; work still pending when this goes away is dropped.
class QtDelayedCalls : public DelayedCalls {
 public:
  void after(std::chrono::milliseconds delay, std::function<void()> work) override;

 private:
  QObject context_;
};

}  // namespace vemora
