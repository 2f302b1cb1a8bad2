#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/update/minisign_verifier.h"
#include "core/update/release_feed.h"
#include "ports/update_transfer.h"

namespace vemora {

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // with their {{...}} placeholders
  std::string pubkey;                  // base64 of the minisign public-key file
  std::string current_version;
  std::string target;  // "linux-x86_64"
  std::string arch;    // "x86_64"
  // The graces outlast the client's 30 s quiet-time limit, so a host that falls silent is told
  // apart from one that trickles.
  TransferBounds feed{1u << 20, std::chrono::seconds(60), 32 * 1024};
  TransferBounds package{512ull << 20, std::chrono::seconds(60), 32 * 1024};
};

// The settings of the configuration's "updater" object ("endpoints", "pubkey").
UpdaterSettings updater_settings(const Json& updater_config, std::string current_version, std::string arch);

// Progress of a download as the page receives it: {"event":"Started","data":{"contentLength":n}},
// {"event":"Progress","data":{"chunkLength":n}}, {"event":"Finished"}.
using UpdateProgress = std::function<void(const Json& event)>;

// The self-update service: asks the feed, downloads and verifies the package, has it installed.
// Each call blocks; calls may come from several threads, one download or install at a time.
class Updater {
 public:
  Updater(UpdaterSettings settings, HttpClient& http, PackageInstaller& installer)
      : settings_(std::move(settings)),
        http_(http),
        installer_(installer),
        installed_version_(settings_.current_version) {}

  // Null when there is no release newer than the one installed (the running one until an update
  // is installed), else the update record the page keeps:
  // {"rid","currentVersion","version","date","body","rawJson"}.
  Outcome<Json> check();
  // Download and verification of the release `rid` of an earlier check; the package goes to a
  // file as it arrives.
  std::optional<std::string> download(std::uint32_t rid, const UpdateProgress& progress);
  // Installation of the downloaded and verified package of `rid`.
  std::optional<std::string> install(std::uint32_t rid);
  std::optional<std::string> download_and_install(std::uint32_t rid, const UpdateProgress& progress);

 private:
  struct Release {
    ReleaseRecord record;
    std::unique_ptr<PackageFile> package;  // verified
  };
  std::optional<std::string> download_locked(std::uint32_t rid, const UpdateProgress& progress);
  std::optional<std::string> install_locked(std::uint32_t rid);
  Outcome<std::optional<ReleaseRecord>> fetch_feed();
  std::optional<std::string> not_newer_refusal(const std::string& version);

  UpdaterSettings settings_;
  HttpClient& http_;
  PackageInstaller& installer_;
  std::mutex records_mutex_;
  std::map<std::uint32_t, Release> releases_;
  std::uint32_t next_rid_ = 1;
  std::string installed_version_;
  std::mutex work_mutex_;  // one download or install at a time
};

}  // namespace vemora
