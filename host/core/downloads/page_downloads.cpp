#include "core/downloads/page_downloads.h"

#include <cctype>
#include <filesystem>

#include "core/bridge/bridge_router.h"
#include "core/downloads/download_names.h"
#include "core/text/placeholders.h"

namespace vemora {

namespace {

// Names "a.csv", "a (1).csv" ... "a (k_max_number).csv" are tried before the download is refused.
constexpr unsigned k_max_number = 999;

bool starts_with_blob(std::string_view url) {
  if (url.size() < 5) return false;
  std::string head(url.substr(0, 5));
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "blob:";
}

}  // namespace

bool is_app_download(std::string_view url, std::string_view app_origin) {
  if (starts_with_blob(url)) url.remove_prefix(5);
  auto origin = url_origin(url);
  return !origin.empty() && origin == app_origin;
}

std::optional<DownloadTarget> place_download(std::string_view url, std::string_view suggested_name,
                                             std::string_view app_origin, DownloadsFolder& downloads, NewFiles& files,
                                             LogSink& log) {
  if (!is_app_download(url, app_origin)) {
    auto origin = url_origin(starts_with_blob(url) ? url.substr(5) : url);
    log.line(fill("[download] refused a download of origin {}", {origin.empty() ? std::string("(none)") : origin}));
    return std::nullopt;
  }
  auto folder = downloads.path();
  if (!folder) {
    log.line(fill("[download] cannot save: {}", {folder.error()}));
    return std::nullopt;
  }
  const std::string name = safe_download_name(suggested_name);
  for (unsigned n = 0; n <= k_max_number; ++n) {
    std::string candidate = numbered_download_name(name, n);
    auto created = files.create_new((std::filesystem::path(folder.value()) / candidate).string());
    if (created) return DownloadTarget{folder.value(), candidate};
    if (created.error() != k_file_exists) {
      log.line(fill("[download] cannot save {}: {}", {candidate, created.error()}));
      return std::nullopt;
    }
  }
  log.line(fill("[download] cannot save {}: every numbered name is taken", {name}));
  return std::nullopt;
}

std::string download_end_line(const std::string& file_name, const std::optional<std::string>& failure) {
  if (failure) return fill("[download] {} failed: {}", {file_name, *failure});
  return fill("[download] saved {}", {file_name});
}

}  // namespace vemora
