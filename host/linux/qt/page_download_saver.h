#pragma once
#include <QObject>
#include <string>

#include "linux/exclusive_new_files.h"
#include "linux/posix_folder_entries.h"
#include "linux/process_environment.h"
#include "linux/xdg_downloads_folder.h"
#include "ports/log_sink.h"

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace vemora {

// Saves the downloads that the program's own pages start (an <a download> of a Blob URL) into
// the user's Downloads folder; without it the web engine cancels each one while the page
// believes the file was saved. One that cannot be saved is told to the user in a message box
// over the page's window, since the page has already said it was.
class PageDownloadSaver : public QObject {
 public:
  PageDownloadSaver(QWebEngineProfile& profile, std::string app_origin, LogSink& log);

 private:
  void on_requested(QWebEngineDownloadRequest* request);

  std::string app_origin_;
  LogSink& log_;
  ProcessEnvironment environment_;
  XdgDownloadsFolder downloads_{environment_};
  ExclusiveNewFiles files_;
  PosixFolderEntries entries_;
};

}  // namespace vemora
