#pragma once
#include <optional>

namespace vemora {

// The runner's view of the embedded asset table:
//   --list-assets  one asset path per line on standard output
//   --asset PATH   the bytes served for PATH on standard output, their content type on
//                  standard error (PATH goes through the web view's serving rules)
// Answers the exit code when argv holds one of these, nothing otherwise.
std::optional<int> run_asset_flags(int argc, char** argv);

}  // namespace vemora
