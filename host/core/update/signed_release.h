#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vemora {

// The release a package's signature vouches for: the word after "vemora" in its trusted comment
// ("vemora 0.8.0"), or nothing when the comment names none.
std::optional<std::string> signed_release_version(std::string_view trusted_comment);

// Why a package whose signature carries `trusted_comment` may not be installed as `announced`, or
// nothing. An older release, signed in its day, would otherwise install under a newer number.
std::optional<std::string> signed_release_refusal(std::string_view trusted_comment, std::string_view announced);

}  // namespace vemora
