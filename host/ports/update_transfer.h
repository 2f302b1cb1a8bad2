#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/outcome.h"
#include "base/reply.h"
#include "base/transfer_bounds.h"

namespace vemora {

// Told about a download as it runs; answering false stops it.
class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  // The response's headers arrived with a success status; the length when the server gave one.
  virtual bool started(std::optional<std::uint64_t> content_length) = 0;
  // Each chunk before the client keeps it (or refuses it for its own limit).
  virtual bool received(std::span<const std::uint8_t> chunk) = 0;
};

struct HttpResponse {
  int status = 0;
  Bytes body;
};

// Plain GET requests of the update service. The client follows only redirects to addresses the
// service allows, gives up when nothing arrives for a while or the transfer outlasts its bounds,
// and never keeps (nor reads much beyond) `max_bytes` of a body. Failures (no connection, a
// refused redirect, a stopped download) are texts that name the cause.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Outcome<HttpResponse> get(const std::string& url, const TransferBounds& bounds, DownloadObserver* observer) = 0;
};

// Puts a verified package in place as the installation that starts next; the running one stays.
class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // Why this copy of the program cannot be updated in place, or nothing.
  virtual std::optional<std::string> installable() = 0;
  // Why the installation failed, or nothing; on failure nothing has changed.
  virtual std::optional<std::string> install(std::span<const std::uint8_t> package, const std::string& version) = 0;
};

}  // namespace vemora
