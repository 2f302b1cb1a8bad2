#pragma once
#include <QObject>
#include <QString>
#include <memory>

#include "core/bridge/channel_endpoint.h"
#include "core/bridge/page_outbox.h"

namespace vemora {

// The object the page's bridge script talks to over QWebChannel.
class BridgeChannel : public QObject {
  Q_OBJECT
 public:
  explicit BridgeChannel(QObject* parent = nullptr) : QObject(parent) {}
  void set_endpoint(std::unique_ptr<ChannelEndpoint> endpoint) { endpoint_ = std::move(endpoint); }
  // Where the endpoint's messages go; shared with the endpoint's sender, which may outlive this.
  void set_outbox(std::shared_ptr<PageOutbox> outbox) { outbox_ = std::move(outbox); }
  ChannelEndpoint* endpoint() { return endpoint_.get(); }

  // Answers the message that the call's handling sent first (its reply, as a rule), or an empty
  // text; the page reads it from the call's own answer.
  Q_INVOKABLE QString post(const QString& text);

 signals:
  void message(const QString& text);

 private:
  std::unique_ptr<ChannelEndpoint> endpoint_;
  std::shared_ptr<PageOutbox> outbox_;
};

}  // namespace vemora
