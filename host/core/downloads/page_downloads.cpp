/*
 * Accepts or refuses downloads by origin, claims a file name for an accepted one and clears up
 * when it fails. place_download creates the empty claim and returns its folder and name;
 * finish_download later needs that same target, from which it rebuilds the paths of the claim and
 * the partial file. Between the two calls nothing is held in memory here: the state is the claim
 * on disk and the target the caller keeps.
 */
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

// The scheme is compared without regard to case, so "Blob:" counts too.
bool starts_with_blob(std::string_view url) {
  if (url.size() < 5) return false;
  std::string head(url.substr(0, 5));
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "blob:";
}

std::string in_folder(const std::string& folder, const std::string& name) {
  return (std::filesystem::path(folder) / name).string();
}

// Logs why a download of ours is not saved and tells the user.
void tell_not_saved(DownloadPorts& ports, const std::string& log_line, const std::string& user_text) {
  ports.log.line(log_line);
  ports.alerts.error(k_download_failed_title, user_text);
}

}  // namespace

// An empty origin is refused before the comparison, so it cannot match even an empty app_origin.
bool is_app_download(std::string_view url, std::string_view app_origin) {
  if (starts_with_blob(url)) url.remove_prefix(5);
  auto origin = url_origin(url);
  return !origin.empty() && origin == app_origin;
}

std::string partial_download_name(const std::string& file_name) { return file_name + ".download"; }

std::optional<DownloadTarget> place_download(std::string_view url, std::string_view suggested_name,
                                             std::string_view app_origin, DownloadPorts& ports) {
  if (!is_app_download(url, app_origin)) {
    auto origin = url_origin(starts_with_blob(url) ? url.substr(5) : url);
    ports.log.line(fill("[download] refused a download of origin {}", {origin.empty() ? std::string("(none)") : origin}));
    return std::nullopt;
  }
  const std::string name = safe_download_name(suggested_name);
  auto folder = ports.downloads.path();
  if (!folder) {
    tell_not_saved(ports, fill("[download] cannot save: {}", {folder.error()}),
                   fill("{} could not be saved: {}", {name, folder.error()}));
    return std::nullopt;
  }
  // Number 0 is the plain name, which makes 1000 candidates in all.
  for (unsigned n = 0; n <= k_max_number; ++n) {
    std::string candidate = numbered_download_name(name, n);
    // Tested before the claim is created: the other way round, a skipped name would leave its
    // empty claim behind.
    if (ports.entries.exists(in_folder(folder.value(), partial_download_name(candidate)))) continue;
    auto created = ports.files.create_new(in_folder(folder.value(), candidate));
    if (created) return DownloadTarget{folder.value(), candidate};
    // create_new is test and claim in one step, so a name taken by another program in the meantime
    // just leads to the next number. Any other error ends the search, and the user is told.
    if (created.error() != k_file_exists) {
      tell_not_saved(ports, fill("[download] cannot save {}: {}", {candidate, created.error()}),
                     fill("{} could not be saved in {}: {}", {candidate, folder.value(), created.error()}));
      return std::nullopt;
    }
  }
  tell_not_saved(ports, fill("[download] cannot save {}: every numbered name is taken", {name}),
                 fill("{} could not be saved in {}: every numbered name is taken", {name, folder.value()}));
  return std::nullopt;
}

void finish_download(const DownloadTarget& target, const std::optional<std::string>& failure, DownloadPorts& ports) {
  if (!failure) {
    ports.log.line(fill("[download] saved {}", {target.file_name}));
    return;
  }
  ports.log.line(fill("[download] {} failed: {}", {target.file_name, *failure}));
  const std::string partial = in_folder(target.folder, partial_download_name(target.file_name));
  const std::string claim = in_folder(target.folder, target.file_name);
  // The partial file goes whatever its size, the claim only while it still has 0 bytes.
  for (const auto& [path, only_when_empty] : {std::pair{partial, false}, std::pair{claim, true}}) {
    auto size = ports.entries.regular_file_size(path);
    if (!size || (only_when_empty && *size != 0)) continue;
    // A failed removal is only logged: the loop goes on to the other path and the user still gets
    // the alert below.
    if (auto error = ports.entries.remove(path)) ports.log.line(fill("[download] cannot remove {}: {}", {path, *error}));
  }
  ports.alerts.error(k_download_failed_title,
                     fill("{} could not be saved in {}: {}", {target.file_name, target.folder, *failure}));
}

}  // namespace vemora
