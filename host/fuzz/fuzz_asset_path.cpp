// URLs the web view asks the program's scheme for: whatever the path, the answer is one of the
// table's own assets, never bytes from outside it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/assets/asset_serving.h"
#include "tests/fakes/reversing_decompressor.h"

namespace {

const vemora::AssetFiles k_export{
    {"/index.html", "<p>overlay</p>"},       {"/index.txt", "0:index payload"},
    {"/login.html", "<p>login</p>"},         {"/login.txt", "0:login payload"},
    {"/404.html", "<p>404</p>"},             {"/docs/index.html", "<p>docs folder</p>"},
    {"/images/a b.png", "\x89PNG\r\n\x1a\n"}, {"/_next/static/chunks/main.js", "console.log(1)"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vemora::TestAssetTable table(k_export);
  std::string_view url(reinterpret_cast<const char*>(data), size);
  (void)vemora::asset_request_path(url);
  auto served = vemora::serve_asset(*table.table, url);
  if (!served) std::abort();  // every miss falls back to index.html, which exists
  auto expected = table.table->get(served->path);
  if (!expected || *expected != served->bytes) std::abort();
  return 0;
}
