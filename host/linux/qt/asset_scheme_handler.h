#pragma once
#include <QWebEngineUrlSchemeHandler>

#include "ports/page_assets.h"

namespace vemora {

inline constexpr const char* k_app_scheme = "vemora-app";
inline constexpr const char* k_app_host = "localhost";
inline constexpr const char* k_app_origin = "vemora-app://localhost";

// Registers the program's scheme with the web engine; must run before QApplication exists.
void register_app_scheme();

// Answers every request of the program's origin from the embedded assets, on the UI thread.
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AssetSchemeHandler(AssetServer assets, QObject* parent) : QWebEngineUrlSchemeHandler(parent), assets_(std::move(assets)) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  AssetServer assets_;
};

}  // namespace vemora
