#include "linux/qt/page_download_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

#include "core/downloads/page_downloads.h"

namespace vemora {

PageDownloadSaver::PageDownloadSaver(QWebEngineProfile& profile, std::string app_origin, LogSink& log)
    : QObject(&profile), app_origin_(std::move(app_origin)), log_(log) {
  connect(&profile, &QWebEngineProfile::downloadRequested, this, &PageDownloadSaver::on_requested);
}

void PageDownloadSaver::on_requested(QWebEngineDownloadRequest* request) {
  if (request->state() != QWebEngineDownloadRequest::DownloadRequested) return;
  auto target = place_download(request->url().toString().toStdString(), request->suggestedFileName().toStdString(),
                               app_origin_, downloads_, files_, log_);
  if (!target) {
    request->cancel();
    return;
  }
  const QString path = QDir(QString::fromStdString(target->folder)).filePath(QString::fromStdString(target->file_name));
  connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, request, path, name = target->file_name] {
    if (!request->isFinished()) return;
    const bool saved = request->state() == QWebEngineDownloadRequest::DownloadCompleted;
    std::optional<std::string> failure;
    if (!saved) {
      failure = request->state() == QWebEngineDownloadRequest::DownloadCancelled
                    ? std::string("cancelled")
                    : request->interruptReasonString().toStdString();
      // Only our empty claim is left behind; a file with data in it is not ours to remove.
      if (QFileInfo(path).size() == 0) QFile::remove(path);
    }
    log_.line(download_end_line(name, failure));
  });
  request->setDownloadDirectory(QString::fromStdString(target->folder));
  request->setDownloadFileName(QString::fromStdString(target->file_name));
  request->accept();
}

}  // namespace vemora
