#pragma once
#include <QObject>
#include <QString>
#include <memory>

#include "core/bridge/channel_endpoint.h"

namespace vemora {

// The object the page's bridge script talks to over QWebChannel.
class BridgeChannel : public QObject {
  Q_OBJECT
 public:
  explicit BridgeChannel(QObject* parent = nullptr) : QObject(parent) {}
  void set_endpoint(std::unique_ptr<ChannelEndpoint> endpoint) { endpoint_ = std::move(endpoint); }
  ChannelEndpoint* endpoint() { return endpoint_.get(); }

  Q_INVOKABLE void post(const QString& text);

  // Sends a message to the page; callable from any thread.
  void deliver(std::string text);

 signals:
  void message(const QString& text);

 private:
  std::unique_ptr<ChannelEndpoint> endpoint_;
};

}  // namespace vemora
