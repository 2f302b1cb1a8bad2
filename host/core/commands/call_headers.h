#pragma once
#include <map>
#include <string>

#include "base/reply.h"

namespace vemora {

// A call's named extras from the JSON object that carries them (the page's `options.headers`,
// the headless runner's "$headers"): names in lower case, as HTTP headers compare; values that
// are not text are left out.
std::map<std::string, std::string> call_headers(const Json& headers);

}  // namespace vemora
