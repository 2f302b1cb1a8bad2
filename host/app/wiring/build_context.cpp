/*
 * Collects what the program starts from into one GeneratedContext: configuration, operation set,
 * icon and a function that serves the embedded pages.
 */
#include "app/wiring/build_context.h"

#include "assets/embedded_assets.h"
#include "core/assets/asset_serving.h"
#include "core/config/allowed_command_set.h"
#include "core/config/app_config.h"

namespace vemora {

GeneratedContext build_context() {
  GeneratedContext context;
  context.config = make_app_config();
  context.acl = std::make_shared<AllowedCommandSet>(make_allowed_command_set());
  context.default_icon = default_window_icon();
  auto table = make_embedded_asset_table();
  // The closure shares ownership of the table, so assets can be served after this function
  // returns. A path that serve_asset has no answer for gives nullopt; otherwise the bytes and
  // content type are moved out, not copied.
  context.assets = [table](std::string_view path) -> std::optional<PageAsset> {
    auto served = serve_asset(*table, path);
    if (!served) return std::nullopt;
    return PageAsset{std::move(served->bytes), std::move(served->content_type)};
  };
  return context;
}

}  // namespace vemora
