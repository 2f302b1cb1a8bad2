#pragma once
#include <cstdint>
#include <memory>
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
// and never keeps (nor reads much beyond) `max_bytes` of a body. With an observer the body of a
// success goes to the observer alone and the response keeps none of it. The body of any other
// status is not read. Failures (no connection, a refused redirect, a stopped download, a body
// broken off) are texts that name the cause.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Outcome<HttpResponse> get(const std::string& url, const TransferBounds& bounds, DownloadObserver* observer) = 0;
};

// A package as it is downloaded: a file of its own that nobody else can open, and that goes
// away with this object (or with the process).
class PackageFile {
 public:
  virtual ~PackageFile() = default;
  // Adds `bytes` at the end; why they could not be written (a full disk), or nothing.
  virtual std::optional<std::string> append(std::span<const std::uint8_t> bytes) = 0;
  // Reads up to `into.size()` bytes from `offset`: how many (0 at the end), or why none.
  virtual Outcome<std::size_t> read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// Puts a verified package in place as the installation that starts next; the running one stays.
class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // Why this copy of the program cannot be updated in place, or nothing.
  virtual std::optional<std::string> installable() = 0;
  // An empty file for a package to install here, or why there can be none.
  virtual Outcome<std::unique_ptr<PackageFile>> new_package_file() = 0;
  // Why the installation failed, or nothing; on failure nothing has changed.
  virtual std::optional<std::string> install(PackageFile& package, const std::string& version) = 0;
};

}  // namespace vemora
