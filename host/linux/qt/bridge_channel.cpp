#include "linux/qt/bridge_channel.h"

#include <QMetaObject>
#include <QPointer>

namespace vemora {

void BridgeChannel::post(const QString& text) {
  if (endpoint_) endpoint_->receive(text.toStdString());
}

void BridgeChannel::deliver(std::string text) {
  QPointer<BridgeChannel> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, text = std::move(text)] {
        if (self) Q_EMIT self->message(QString::fromStdString(text));
      },
      Qt::QueuedConnection);
}

}  // namespace vemora
