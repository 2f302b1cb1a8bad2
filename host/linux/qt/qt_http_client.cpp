#include "linux/qt/qt_http_client.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "core/update/update_urls.h"

namespace vemora {

namespace {
constexpr int k_quiet_timeout_ms = 30000;
}  // namespace

Outcome<HttpResponse> QtHttpClient::get(const std::string& url, std::uint64_t max_bytes, DownloadObserver* observer) {
  using R = Outcome<HttpResponse>;
  QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid()) return R::failure("not a valid address");
  // The address Qt will use, checked again in Qt's own reading.
  if (auto refusal = update_url_refusal(address.toString(QUrl::FullyEncoded).toStdString())) return R::failure(*refusal);

  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(k_quiet_timeout_ms);
  // The length the observer is told must be the length of what arrives.
  request.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* reply = manager.get(request);

  HttpResponse response;
  std::optional<std::string> failure;
  bool started = false;
  auto stop = [&](std::string why) {
    if (!failure) failure = std::move(why);
    reply->abort();
  };
  auto start = [&] {
    if (started) return;
    started = true;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!observer || response.status < 200 || response.status > 299) return;
    bool known = false;
    qulonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toULongLong(&known);
    if (!observer->started(known ? std::optional<std::uint64_t>(length) : std::nullopt)) stop("stopped");
  };
  QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& to) {
    if (auto refusal = update_url_refusal(to.toString(QUrl::FullyEncoded).toStdString()))
      stop("refused redirect: " + *refusal);
    else
      Q_EMIT reply->redirectAllowed();
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    if (failure) return;
    start();
    if (failure) return;
    QByteArray chunk = reply->readAll();
    auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.constData());
    bool ok2xx = response.status >= 200 && response.status <= 299;
    if (observer && ok2xx && !observer->received(std::span(bytes, static_cast<std::size_t>(chunk.size())))) {
      stop("stopped");
      return;
    }
    if (response.body.size() + static_cast<std::uint64_t>(chunk.size()) > max_bytes) {
      stop("larger than " + std::to_string(max_bytes) + " bytes");
      return;
    }
    response.body.insert(response.body.end(), bytes, bytes + chunk.size());
  });
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  // Errors of the connection (refused, broken off mid-way, timed out) and of the protocol fail
  // the transfer; the ones that only restate an HTTP status leave it to the caller.
  int code = reply->error();
  bool transport = (code > 0 && code < QNetworkReply::ContentAccessDenied) ||
                   (code >= QNetworkReply::ProtocolUnknownError && code < QNetworkReply::InternalServerError);
  if (!failure && transport) failure = reply->errorString().toStdString();
  if (!failure && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
    failure = reply->errorString().toStdString();
  if (!failure) start();
  delete reply;
  if (failure) return R::failure(*failure);
  return response;
}

}  // namespace vemora
