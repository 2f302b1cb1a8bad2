#include "linux/qt/qt_http_client.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "core/update/update_urls.h"

namespace vemora {

namespace {

constexpr int k_quiet_timeout_ms = 30000;
constexpr int k_max_redirects = 5;
// Qt's network thread reads ahead as fast as the host sends; with a bounded buffer it waits for
// us, so a body is cut off at its limit instead of after whatever arrived meanwhile.
constexpr qint64 k_read_buffer_bytes = 256 * 1024;

bool is_redirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

std::string shown(const QUrl& url) {
  return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).left(120).toStdString();
}

// One GET with everything it has received so far; redirects are separate requests of the same
// transfer, so its bounds hold for all of them together.
class Transfer {
 public:
  Transfer(const TransferBounds& bounds, DownloadObserver* observer) : bounds_(bounds), observer_(observer) {
    clock_.start();
  }

  // One request; a redirect answers its target in `next`.
  std::optional<std::string> request(const QUrl& address, HttpResponse& response, std::optional<QUrl>& next);

 private:
  const TransferBounds& bounds_;
  DownloadObserver* observer_;
  QElapsedTimer clock_;
  std::uint64_t received_ = 0;
};

std::optional<std::string> Transfer::request(const QUrl& address, HttpResponse& response, std::optional<QUrl>& next) {
  QNetworkAccessManager manager;
  QNetworkRequest request(address);
  // Qt 6.4 loses track after a few redirects it follows itself (the reply ends as HTTP 100).
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(k_quiet_timeout_ms);
  // The length the observer is told must be the length of what arrives.
  request.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* reply = manager.get(request);
  reply->setReadBufferSize(k_read_buffer_bytes);

  response = HttpResponse{};
  std::optional<std::string> failure;
  std::optional<std::uint64_t> announced;
  std::uint64_t body_bytes = 0;  // of this request, kept or not
  bool started = false, passed_on = false, settled = false;
  auto stop = [&](std::string why) {
    if (!failure) failure = std::move(why);
    reply->abort();
  };
  // At the headers: a refused length ends the transfer before its body, and so does a status that
  // says all (the body of an error is not read).
  auto start = [&] {
    if (started) return;
    started = true;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    passed_on = response.status >= 200 && response.status <= 299;
    if (!passed_on) {
      if (!is_redirect(response.status)) {
        settled = true;
        reply->abort();
      }
      return;
    }
    bool known = false;
    qulonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toULongLong(&known);
    if (known) announced = length;
    if (observer_ && !observer_->started(announced))
      stop("stopped");
    else if (announced && *announced > bounds_.max_bytes)
      stop("larger than " + std::to_string(bounds_.max_bytes) + " bytes");
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    if (!failure && !settled && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) start();
  });

  // The transfer must keep up the lowest rate once its grace is over.
  QTimer deadline;
  deadline.setSingleShot(true);
  auto arm = [&] {
    auto left = transfer_allowance(bounds_, received_).count() - clock_.elapsed();
    deadline.start(static_cast<int>(std::clamp<long long>(left, 0, 24ll * 3600 * 1000)));
  };
  QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
    if (clock_.elapsed() < transfer_allowance(bounds_, received_).count()) return arm();
    stop(too_slow_text(bounds_, received_, std::chrono::milliseconds(clock_.elapsed())));
  });
  arm();

  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    if (failure || settled) return;
    start();
    if (failure || settled) return;
    QByteArray chunk = reply->readAll();
    auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk.constData());
    received_ += static_cast<std::uint64_t>(chunk.size());
    body_bytes += static_cast<std::uint64_t>(chunk.size());
    bool to_observer = observer_ && passed_on;
    if (to_observer && !observer_->received(std::span(bytes, static_cast<std::size_t>(chunk.size())))) {
      stop("stopped");
      return;
    }
    if (body_bytes > bounds_.max_bytes) {
      stop("larger than " + std::to_string(bounds_.max_bytes) + " bytes");
      return;
    }
    if (!to_observer) response.body.insert(response.body.end(), bytes, bytes + chunk.size());
    arm();
  });
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  deadline.stop();
  // Errors of the connection (refused, broken off mid-way, timed out) and of the protocol fail
  // the transfer; the ones that only restate an HTTP status leave it to the caller.
  int code = reply->error();
  if (settled) code = QNetworkReply::NoError;
  if (!failure && code == QNetworkReply::OperationCanceledError) {
    // Our own stops have said why; this one is Qt's quiet-time limit.
    failure = "nothing arrived for " + std::to_string(k_quiet_timeout_ms / 1000) + " s";
    if (announced)
      *failure += " (" + std::to_string(body_bytes) + " of " + std::to_string(*announced) + " bytes received)";
  }
  // Qt names this "Connection closed" wherever it happens; within a body, the body was cut off.
  // Qt 6.4 also ends a body as whole when the close comes with its last bytes: the announced
  // length tells (a chunked body cut so is left to the caller's check of what arrived).
  bool cut_off = code == QNetworkReply::RemoteHostClosedError ||
                 (code == QNetworkReply::NoError && passed_on && announced && body_bytes < *announced);
  if (!failure && started && cut_off) {
    failure = "the connection was closed after " + std::to_string(body_bytes) +
              (announced ? " of " + std::to_string(*announced) : "") + " bytes";
  }
  bool transport = (code > 0 && code < QNetworkReply::ContentAccessDenied) ||
                   (code >= QNetworkReply::ProtocolUnknownError && code < QNetworkReply::InternalServerError);
  if (!failure && transport) failure = reply->errorString().toStdString();
  if (!failure && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
    failure = reply->errorString().toStdString();
  if (!failure) start();
  if (!failure && is_redirect(response.status)) {
    QUrl to = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (to.isEmpty()) failure = "a redirect (HTTP " + std::to_string(response.status) + ") without a target";
    else next = address.resolved(to);
  }
  delete reply;
  return failure;
}

}  // namespace

Outcome<HttpResponse> QtHttpClient::get(const std::string& url, const TransferBounds& bounds, DownloadObserver* observer) {
  using R = Outcome<HttpResponse>;
  QUrl address(QString::fromStdString(url), QUrl::StrictMode);
  if (!address.isValid()) return R::failure("not a valid address");
  Transfer transfer(bounds, observer);
  for (int redirects = 0;; ++redirects) {
    // The address Qt will use, checked again in Qt's own reading.
    if (auto refusal = update_url_refusal(address.toString(QUrl::FullyEncoded).toStdString()))
      return R::failure(redirects ? "refused redirect: " + *refusal : *refusal);
    HttpResponse response;
    std::optional<QUrl> next;
    if (auto failure = transfer.request(address, response, next)) return R::failure(*failure);
    if (!next) return response;
    if (redirects == k_max_redirects)
      return R::failure("more than " + std::to_string(k_max_redirects) + " redirects, the last to " + shown(*next));
    address = *next;
  }
}

}  // namespace vemora
