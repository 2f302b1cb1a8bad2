#pragma once
#include "ports/update_transfer.h"

namespace vemora {

// GET on Qt Network, for a worker thread: each call runs its own network manager and event loop
// and blocks until the transfer ends. Redirects are followed only to allowed update addresses, at
// most 5; a transfer that receives nothing for 30 s, or falls behind its bounds, fails.
class QtHttpClient : public HttpClient {
 public:
  Outcome<HttpResponse> get(const std::string& url, const TransferBounds& bounds, DownloadObserver* observer) override;
};

}  // namespace vemora
