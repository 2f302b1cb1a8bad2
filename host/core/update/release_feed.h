#pragma once
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "base/reply.h"

namespace vemora {

// One release of the update feed, with the package for the running platform.
struct ReleaseRecord {
  std::string version;
  std::string notes;     // empty when the feed has none
  std::string pub_date;  // as the feed gives it; empty when absent
  std::string url;       // the package
  std::string signature; // the text of its minisign signature file
  Json raw;              // the whole record
};

// Reads the feed's JSON record and picks the entry of `target` ("linux-x86_64"): the
// "platforms" object, or "url" and "signature" at the top level. The signature is the text of a
// minisign signature file, as is or in standard base64. Failures are texts for the user.
Outcome<ReleaseRecord> parse_release_feed(std::string_view body, std::string_view target);

}  // namespace vemora
