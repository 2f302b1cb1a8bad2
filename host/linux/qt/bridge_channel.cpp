/*
 * Passes page text to the endpoint; without an outbox the answer is empty and replies travel only
 * through the endpoint's sender.
 */
#include "linux/qt/bridge_channel.h"

namespace vemora {

QString BridgeChannel::post(const QString& text) {
  if (!endpoint_) return {};
  if (!outbox_) {
    endpoint_->receive(text.toStdString());
    return {};
  }
  auto answer = outbox_->during_call([&] { endpoint_->receive(text.toStdString()); });
  return answer ? QString::fromStdString(*answer) : QString();
}

}  // namespace vemora
