#include "linux/qt/asset_scheme_handler.h"

#include <QBuffer>
#include <QUrl>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace vemora {

void register_app_scheme() {
  QWebEngineUrlScheme scheme(k_app_scheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Not a local scheme: Chromium lets a local origin's history API change only the query and
  // fragment, which breaks the web framework's client-side navigation.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::ContentSecurityPolicyIgnored |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  if (url.host() != k_app_host) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  std::string path = url.path(QUrl::FullyEncoded).toStdString();
  if (url.hasQuery()) path += "?" + url.query(QUrl::FullyEncoded).toStdString();
  auto asset = assets_ ? assets_(path) : std::nullopt;
  if (!asset) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(reinterpret_cast<const char*>(asset->bytes.data()), static_cast<qsizetype>(asset->bytes.size()));
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(asset->content_type), buffer);
}

}  // namespace vemora
