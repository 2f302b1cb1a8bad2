#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "ports/downloads_folder.h"
#include "ports/log_sink.h"
#include "ports/new_files.h"

namespace vemora {

// Whether a download comes from the program's own pages: its URL, or the URL inside a "blob:"
// URL, is of `app_origin`. Opaque origins (data:, blob:null) are not.
bool is_app_download(std::string_view url, std::string_view app_origin);

// Where the web engine is to save an accepted download.
struct DownloadTarget {
  std::string folder;
  std::string file_name;
};

// Decides a download the web engine asks about. One of the program's own is given a free name in
// the Downloads folder, claimed there as a new, empty file private to the user (the web engine
// then writes into that claim, which keeps its mode); any other, or one that cannot be placed,
// is refused with a log line.
std::optional<DownloadTarget> place_download(std::string_view url, std::string_view suggested_name,
                                             std::string_view app_origin, DownloadsFolder& downloads, NewFiles& files,
                                             LogSink& log);

// The one line logged when an accepted download ends; `failure` is the web engine's reason.
std::string download_end_line(const std::string& file_name, const std::optional<std::string>& failure);

}  // namespace vemora
