/*
 * Matches the arguments against the two asset flags and answers from the embedded asset table
 * through C stdio. Any other argument list gives nothing, so the caller carries on with its normal
 * work.
 */
#include "tools/asset_flags.h"

#include <cstdio>
#include <string_view>

#include "assets/embedded_assets.h"
#include "core/assets/asset_serving.h"

namespace vemora {

std::optional<int> run_asset_flags(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  std::string_view flag = argv[1];
  if (flag == "--list-assets" && argc == 2) {
    for (const auto& path : make_embedded_asset_table()->paths()) std::printf("%s\n", path.c_str());
    // Output is buffered, so a failed write may show only at the flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (flag == "--asset" && argc == 3) {
    auto served = serve_asset(*make_embedded_asset_table(), argv[2]);
    if (!served) {
      std::fprintf(stderr, "no asset answers %s\n", argv[2]);
      return 1;
    }
    bool written = std::fwrite(served->bytes.data(), 1, served->bytes.size(), stdout) == served->bytes.size();
    // The flush stands first so that it runs even after a short write.
    written = std::fflush(stdout) == 0 && written;
    std::fprintf(stderr, "%s\n", served->content_type.c_str());
    return written ? 0 : 1;
  }
  if (flag == "--list-assets" || flag == "--asset") {
    std::fprintf(stderr, "usage: vemora-cmd --list-assets | --asset PATH\n");
    return 2;
  }
  return std::nullopt;
}

}  // namespace vemora
