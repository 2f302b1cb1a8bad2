#pragma once
#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "linux/x11_cursor.h"
#include "linux/x11_pointer_motion.h"

class QSocketNotifier;

namespace vemora {

// Reports the pointer's position each time it moves, on the UI thread; nothing while it rests.
class PointerReports : public QObject {
 public:
  using Report = std::function<void(std::int32_t x, std::int32_t y)>;
  PointerReports(QObject* parent, Report report);

 private:
  void on_readable();

  Report report_;
  X11PointerMotion motion_;
  X11Cursor cursor_;
  QSocketNotifier* notifier_ = nullptr;
  std::optional<std::pair<std::int32_t, std::int32_t>> last_;
};

}  // namespace vemora
