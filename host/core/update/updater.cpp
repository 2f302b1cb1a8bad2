/*
 * Runs an update from feed to installation. check() stores a newer release under a number, the
 * rid; download() streams its package to a file, verifies it and attaches it to that release;
 * install() takes the package from there and hands it to the installer. work_mutex_ admits one
 * download or install at a time, while records_mutex_ guards the releases and the installed
 * version for short moments only, so check() can run during a transfer.
 */
#include "core/update/updater.h"

#include "core/update/signed_release.h"
#include "core/update/update_urls.h"
#include "core/update/version_order.h"

namespace vemora {

namespace {

// Beyond this number check() drops the release with the lowest rid, which is the oldest; its rid
// is then unknown to download() and install().
constexpr std::size_t k_kept_releases = 8;

// Whole megabytes, rounded down.
std::string megabytes(std::uint64_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }

// Writes the package to its file as it arrives, hashes it for its signature and passes the page
// its progress: what the storage sends is never held in memory.
class PackageDownload : public DownloadObserver {
 public:
  // Keeps references only, so the progress function, the file and the signature check have to
  // outlive the transfer.
  PackageDownload(std::uint64_t limit, const UpdateProgress& progress, PackageFile& file, MinisignCheck& signature)
      : limit_(limit), progress_(progress), file_(file), signature_(signature) {}

  // An announced length over the limit ends the download before a byte is stored. A false return
  // goes with a text in `refusal`, which download_locked reads afterwards.
  bool started(std::optional<std::uint64_t> content_length) override {
    if (content_length && *content_length > limit_) {
      refusal = "the update package is larger than the limit of " + megabytes(limit_);
      return false;
    }
    announced = content_length;
    // Without an announced length "data" stays an empty object.
    Json data = Json::object();
    if (content_length) data["contentLength"] = *content_length;
    if (progress_) progress_({{"event", "Started"}, {"data", data}});
    return true;
  }

  bool received(std::span<const std::uint8_t> chunk) override {
    // Counted here as well, since the length may not have been announced or may be wrong. The test
    // comes before the write, so the file does not grow past the limit.
    received_bytes += chunk.size();
    if (received_bytes > limit_) {
      refusal = "the update package is larger than the limit of " + megabytes(limit_);
      return false;
    }
    if (auto failure = file_.append(chunk)) {
      refusal = "the update package could not be stored: " + *failure;
      return false;
    }
    // The signature check gets the same bytes in the same order as the file, and only once they
    // are stored.
    signature_.add(chunk);
    if (progress_ && !chunk.empty()) progress_({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
    return true;
  }

  std::optional<std::string> refusal;
  std::optional<std::uint64_t> announced;
  std::uint64_t received_bytes = 0;

 private:
  std::uint64_t limit_;
  const UpdateProgress& progress_;
  PackageFile& file_;
  MinisignCheck& signature_;
};

// A legacy signature covers the bytes themselves: the package is read back whole for it, so that
// form is taken only for packages small enough to hold; a storage that pairs one with an endless
// package must not make the program hold it.
constexpr std::uint64_t k_legacy_signature_limit = 64u << 20;

// A prehashed signature needs only the hash built up while the package arrived. The legacy form
// needs all the bytes at once, so they are read back from the file.
Outcome<std::string> verified_comment(MinisignCheck& signature, PackageFile& package, std::uint64_t size) {
  if (signature.prehashed()) return signature.verified_comment();
  if (size > k_legacy_signature_limit)
    return Outcome<std::string>::failure(
        "the update package is larger than 64 MB and its signature is of minisign's legacy form, which is "
        "checked on the whole package: such a package must be signed prehashed (minisign -S without -l)");
  Bytes whole(static_cast<std::size_t>(size));
  // A read may return fewer bytes than asked for, so `at` moves on by what came. Zero bytes before
  // the end mean a short file, and without that test the loop would not finish.
  for (std::size_t at = 0; at < whole.size();) {
    auto n = package.read(at, std::span(whole).subspan(at));
    if (!n) return Outcome<std::string>::failure("the update package could not be read back: " + n.error());
    if (n.value() == 0)
      return Outcome<std::string>::failure("the update package could not be read back: it is shorter");
    at += n.value();
  }
  return signature.verified_comment(whole);
}

}  // namespace

// Parts of the wrong type are passed over without an error: an "endpoints" that is not an array
// leaves the list empty, which fetch_feed reports later.
UpdaterSettings updater_settings(const Json& updater_config, std::string current_version, std::string arch) {
  UpdaterSettings s;
  if (updater_config.is_object()) {
    if (auto e = updater_config.find("endpoints"); e != updater_config.end() && e->is_array())
      for (const auto& url : *e)
        if (url.is_string()) s.endpoints.push_back(url.get<std::string>());
    if (auto k = updater_config.find("pubkey"); k != updater_config.end() && k->is_string())
      s.pubkey = k->get<std::string>();
  }
  s.current_version = std::move(current_version);
  // Built before `arch` is moved away on the next step.
  s.target = "linux-" + arch;
  s.arch = std::move(arch);
  return s;
}

// Tries the endpoints in order. A refused address, a failed transfer or an HTTP error moves on to
// the next, and the last such error is reported when none is left. The first success decides: 204
// gives an empty optional, and a malformed record fails without asking the others.
Outcome<std::optional<ReleaseRecord>> Updater::fetch_feed() {
  using R = Outcome<std::optional<ReleaseRecord>>;
  if (settings_.endpoints.empty()) return R::failure("no update endpoint is configured");
  std::string last_error;
  for (const auto& endpoint : settings_.endpoints) {
    std::string url = fill_endpoint(endpoint, settings_.target, settings_.arch, settings_.current_version, "tar.gz");
    if (auto refusal = update_url_refusal(url)) {
      last_error = *refusal;
      continue;
    }
    auto response = http_.get(url, settings_.feed, nullptr);
    if (!response) {
      last_error = "the update feed could not be fetched: " + response.error();
      continue;
    }
    int status = response.value().status;
    if (status == 204) return std::optional<ReleaseRecord>();  // the feed's way of saying: nothing new
    if (status < 200 || status > 299) {
      last_error = "the update feed answered HTTP " + std::to_string(status);
      continue;
    }
    const Bytes& body = response.value().body;
    auto record = parse_release_feed(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                                     settings_.target);
    if (!record) return R::failure(record.error());
    return std::optional<ReleaseRecord>(std::move(record.value()));
  }
  return R::failure(last_error);
}

Outcome<Json> Updater::check() {
  auto feed = fetch_feed();
  if (!feed) return Outcome<Json>::failure(feed.error());
  if (!feed.value()) return Json(nullptr);
  ReleaseRecord& record = *feed.value();
  // not_newer_refusal also refuses when the versions cannot be compared. Without this test an
  // unreadable running version would look like "no update".
  if (!is_version(settings_.current_version))
    return Outcome<Json>::failure("the running version " + settings_.current_version + " is not a version");
  if (not_newer_refusal(record.version)) return Json(nullptr);

  // Filled before the record is moved into releases_. Texts the feed left out become null for the
  // page.
  Json answer = {{"currentVersion", settings_.current_version},
                 {"version", record.version},
                 {"date", record.pub_date.empty() ? Json(nullptr) : Json(record.pub_date)},
                 {"body", record.notes.empty() ? Json(nullptr) : Json(record.notes)},
                 {"rawJson", record.raw}};
  std::lock_guard lock(records_mutex_);
  std::uint32_t rid = next_rid_++;
  // The package stays null until a download has been verified.
  releases_[rid] = Release{std::move(record), nullptr};
  while (releases_.size() > k_kept_releases) releases_.erase(releases_.begin());
  answer["rid"] = rid;
  return answer;
}

std::optional<std::string> Updater::download(std::uint32_t rid, const UpdateProgress& progress) {
  // Tries the lock instead of waiting, so a second call gets its answer at once rather than after
  // a long download.
  std::unique_lock work(work_mutex_, std::try_to_lock);
  if (!work.owns_lock()) return "an update is already being downloaded or installed";
  return download_locked(rid, progress);
}

std::optional<std::string> Updater::install(std::uint32_t rid) {
  std::unique_lock work(work_mutex_, std::try_to_lock);
  if (!work.owns_lock()) return "an update is already being downloaded or installed";
  return install_locked(rid);
}

std::optional<std::string> Updater::download_and_install(std::uint32_t rid, const UpdateProgress& progress) {
  // Held over both steps, so no other download or install comes between them. The _locked methods
  // are called because work_mutex_ is not recursive and the public ones would try to take it
  // again.
  std::unique_lock work(work_mutex_, std::try_to_lock);
  if (!work.owns_lock()) return "an update is already being downloaded or installed";
  // Nothing is fetched for a copy that could not take it.
  if (auto refusal = installer_.installable()) return refusal;
  if (auto failure = download_locked(rid, progress)) return failure;
  return install_locked(rid);
}

// An update installed in this run has not started yet: a release between it and the running one
// would replace it with an older one.
std::optional<std::string> Updater::not_newer_refusal(const std::string& version) {
  // Takes records_mutex_ itself, so callers must not hold it. With 1.0.0 running and 1.2.0
  // installed in this run, 1.1.0 is refused.
  std::lock_guard lock(records_mutex_);
  auto order = compare_versions(version, installed_version_);
  if (order && *order > 0) return std::nullopt;
  return "the update " + version + " is not newer than the installed " + installed_version_;
}

// The caller holds work_mutex_. Version, key, address and signature are checked before a file is
// made or a byte fetched. An early return destroys the package object, so an unverified one does
// not reach releases_.
std::optional<std::string> Updater::download_locked(std::uint32_t rid, const UpdateProgress& progress) {
  ReleaseRecord record;
  {
    std::lock_guard lock(records_mutex_);
    auto it = releases_.find(rid);
    if (it == releases_.end()) return "no update " + std::to_string(rid) + " is known: check for an update first";
    // Copied, because records_mutex_ is not held during the transfer and a check() on another
    // thread may drop the release meanwhile.
    record = it->second.record;
  }
  if (auto refusal = not_newer_refusal(record.version)) return refusal;
  auto key = parse_minisign_public_key(settings_.pubkey);
  if (!key) return key.error();
  if (auto refusal = update_url_refusal(record.url)) return refusal;
  auto signature = MinisignCheck::of(record.signature, key.value());
  if (!signature) return signature.error();
  auto file = installer_.new_package_file();
  if (!file) return file.error();
  std::unique_ptr<PackageFile> package = std::move(file.value());

  PackageDownload observer(settings_.package.max_bytes, progress, *package, signature.value());
  auto response = http_.get(record.url, settings_.package, &observer);
  // Looked at before the response: when the observer stopped the transfer, its text tells the real
  // reason.
  if (observer.refusal) return observer.refusal;
  if (!response) return "the update package could not be downloaded: " + response.error();
  // 204 and the other successes carry no package.
  int status = response.value().status;
  if (status != 200) return "the update package download answered HTTP " + std::to_string(status);
  // Compared only when a length was announced; otherwise a cut shows up in the signature check.
  if (observer.announced && observer.received_bytes != *observer.announced)
    return "the update package download was cut short (" + std::to_string(observer.received_bytes) + " of " +
           std::to_string(*observer.announced) + " bytes)";
  // Sent before verification, so the page may see "Finished" and the call still fail.
  if (progress) progress({{"event", "Finished"}});

  auto comment = verified_comment(signature.value(), *package, observer.received_bytes);
  if (!comment) return comment.error();
  // A good signature shows who signed the package, not which release it is, so the signed version
  // must also match the announced one.
  if (auto refusal = signed_release_refusal(comment.value(), record.version)) return refusal;
  std::lock_guard lock(records_mutex_);
  // Searched again, since the release may have been dropped during the transfer; the package is
  // then given up.
  auto it = releases_.find(rid);
  if (it == releases_.end()) return "no update " + std::to_string(rid) + " is known: check for an update first";
  // The one place that attaches a package, which is why install_locked can take any package it
  // finds as verified.
  it->second.package = std::move(package);
  return std::nullopt;
}

// The caller holds work_mutex_. The package is moved out of the release, so after a failure here,
// as after a success, the release must be downloaded again before another install.
std::optional<std::string> Updater::install_locked(std::uint32_t rid) {
  std::unique_ptr<PackageFile> package;
  std::string version;
  {
    std::lock_guard lock(records_mutex_);
    auto it = releases_.find(rid);
    if (it == releases_.end()) return "no update " + std::to_string(rid) + " is known: check for an update first";
    if (!it->second.package) return "the update " + it->second.record.version + " has not been downloaded";
    package = std::move(it->second.package);
    version = it->second.record.version;
  }
  // Asked again because another release may have been installed since this one was downloaded.
  if (auto refusal = not_newer_refusal(version)) return refusal;
  // Runs without records_mutex_, so check() does not wait for the installation.
  if (auto failure = installer_.install(*package, version)) return failure;
  std::lock_guard lock(records_mutex_);
  // Changed only after a successful install; from here on check() and the downloads measure
  // releases against this version.
  installed_version_ = version;
  return std::nullopt;
}

}  // namespace vemora
