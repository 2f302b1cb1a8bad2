#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "ports/downloads_folder.h"
#include "ports/folder_entries.h"
#include "ports/log_sink.h"
#include "ports/new_files.h"
#include "ports/user_alerts.h"

namespace vemora {

// Whether a download comes from the program's own pages: its URL, or the URL inside a "blob:"
// URL, is of `app_origin`. Opaque origins (data:, blob:null) are not.
bool is_app_download(std::string_view url, std::string_view app_origin);

// Where the web engine is to save an accepted download.
struct DownloadTarget {
  std::string folder;
  std::string file_name;
};

// The title of the message that tells the user a download was not saved.
inline constexpr const char* k_download_failed_title = "Download failed";

// The file the web engine writes a download into; it takes the download's name once complete.
std::string partial_download_name(const std::string& file_name);

// The ports a download's placing and ending use.
struct DownloadPorts {
  DownloadsFolder& downloads;
  NewFiles& files;
  FolderEntries& entries;
  UserAlerts& alerts;
  LogSink& log;
};

// Decides a download the web engine asks about. One of the program's own is given a free name in
// the Downloads folder, claimed there as a new, empty file private to the user (the web engine
// renames its finished file onto that claim). A name counts as free only when its partial name is
// free too, so that a partial file left under it can only be this download's. Any other download
// is refused with a log line; one of ours that cannot be placed also tells the user.
std::optional<DownloadTarget> place_download(std::string_view url, std::string_view suggested_name,
                                             std::string_view app_origin, DownloadPorts& ports);

// Ends an accepted download, `failure` being the web engine's reason: one line in the log, and
// for a failed download the user is told which file and why, and neither the partial file nor the
// claim is left behind. A claim with data in it is not ours to remove.
void finish_download(const DownloadTarget& target, const std::optional<std::string>& failure, DownloadPorts& ports);

}  // namespace vemora
