/*
 * Hands each piece of work to a one-shot timer that runs it in the thread `context_` belongs to.
 */
#include "linux/qt/qt_delayed_calls.h"

#include <QTimer>

namespace vemora {

void QtDelayedCalls::after(std::chrono::milliseconds delay, std::function<void()> work) {
  QTimer::singleShot(delay, &context_, std::move(work));
}

}  // namespace vemora
