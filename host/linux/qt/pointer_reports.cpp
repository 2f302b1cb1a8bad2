#include "linux/qt/pointer_reports.h"

#include <QSocketNotifier>

namespace vemora {

PointerReports::PointerReports(QObject* parent, Report report) : QObject(parent), report_(std::move(report)) {
  if (motion_.fd() < 0) return;
  notifier_ = new QSocketNotifier(motion_.fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { on_readable(); });
}

void PointerReports::on_readable() {
  bool moved = motion_.take_moves();
  // A broken connection stays readable: without this the loop would spin on it.
  if (motion_.broken()) {
    notifier_->setEnabled(false);
    return;
  }
  if (!moved) return;
  auto at = cursor_.cursor_position();
  if (!at || at == last_) return;
  last_ = at;
  report_(at->first, at->second);
}

}  // namespace vemora
