/*
 * Decides where a requested download goes, lets the web engine write it there, and settles the
 * result once it ends. place_download() either names a folder and file or refuses, and a refusal
 * cancels the request. An accepted request is followed until it finishes, when finish_download()
 * gets the same target and the failure text, if there was one.
 */
#include "linux/qt/page_download_saver.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "core/downloads/page_downloads.h"
#include "ports/user_alerts.h"

namespace vemora {

namespace {

// A message box over the window of the page that started the download, not waited for.
class MessageBoxAlerts : public UserAlerts {
 public:
  explicit MessageBoxAlerts(QWebEngineDownloadRequest& request) {
    // A page shown in no view leaves parent_ null, and the box then opens as a window of its own.
    if (auto* view = QWebEngineView::forPage(request.page())) parent_ = view->window();
  }
  void error(const std::string& title, const std::string& text) override {
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text),
                                QMessageBox::Ok, parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // File names come from the page: shown as text, never as markup.
    box->setTextFormat(Qt::PlainText);
    // Not modal: a window-modal box would block the page's own alert that may be up meanwhile.
    box->setWindowModality(Qt::NonModal);
    box->show();
  }

 private:
  // Becomes null by itself if the window is destroyed, so a late error does not use a dead parent.
  QPointer<QWidget> parent_;
};

}  // namespace

PageDownloadSaver::PageDownloadSaver(QWebEngineProfile& profile, std::string app_origin, LogSink& log)
    : QObject(&profile), app_origin_(std::move(app_origin)), log_(log) {
  connect(&profile, &QWebEngineProfile::downloadRequested, this, &PageDownloadSaver::on_requested);
}

void PageDownloadSaver::on_requested(QWebEngineDownloadRequest* request) {
  // Only a request still waiting for a decision can be given a target or be accepted.
  if (request->state() != QWebEngineDownloadRequest::DownloadRequested) return;
  MessageBoxAlerts alerts(*request);
  DownloadPorts ports{downloads_, files_, entries_, alerts, log_};
  auto target = place_download(request->url().toString().toStdString(), request->suggestedFileName().toStdString(),
                               app_origin_, ports);
  if (!target) {
    request->cancel();
    return;
  }
  // The target is captured by value because the local one is gone when the download ends.
  connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, request, target = *target] {
    if (!request->isFinished()) return;
    std::optional<std::string> failure;
    if (request->state() != QWebEngineDownloadRequest::DownloadCompleted)
      failure = request->state() == QWebEngineDownloadRequest::DownloadCancelled
                    ? std::string("cancelled")
                    : request->interruptReasonString().toStdString();
    // The earlier alerts object died with on_requested(), so the window is looked up afresh.
    MessageBoxAlerts alerts(*request);
    DownloadPorts ports{downloads_, files_, entries_, alerts, log_};
    finish_download(target, failure, ports);
  });
  // Folder and name must be set before accept(), after which the web engine no longer lets them
  // change.
  request->setDownloadDirectory(QString::fromStdString(target->folder));
  request->setDownloadFileName(QString::fromStdString(target->file_name));
  request->accept();
}

}  // namespace vemora
