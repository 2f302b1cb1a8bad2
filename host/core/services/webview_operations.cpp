/*
 * Lists the web views, or reads and changes a single one. Apart from the listing, a call first
 * settles its target label, then checks that this web view exists, and only then looks at the
 * operation.
 */
#include "core/services/webview_operations.h"

#include "core/services/operation_args.h"

namespace vemora {

bool WebviewOperations::call(std::string_view op, const Json& args, const std::string& caller,
                             const Responder& respond) {
  ArgReader a = operation_args("webview", op, args);
  if (op == "get_all_webviews") {
    Json list = Json::array();
    // One label serves as the name of both the web view and its window.
    for (const auto& label : webviews_.labels()) list.push_back({{"label", label}, {"windowLabel", label}});
    respond(Reply::json(list));
    return true;
  }
  std::string label = a.optional_string("label").value_or(caller);
  if (!webviews_.has_webview(label)) {
    respond(Reply::error("webview not found"));
    return true;
  }
  if (op == "webview_position") {
    respond(Reply::json({{"x", 0}, {"y", 0}}));
  } else if (op == "webview_size") {
    // The size is multiplied by the scale and cut, not rounded: a width of 801 at 1.25 is 1001.25
    // and gives 1001.
    double scale = webviews_.scale(label);
    respond(Reply::json({{"width", static_cast<int>(webviews_.width(label) * scale)},
                         {"height", static_cast<int>(webviews_.height(label) * scale)}}));
  } else if (op == "set_webview_zoom") {
    double zoom = a.f64("value");
    // Written as a negation so that NaN, which fails every comparison, is refused along with zero
    // and negatives.
    if (!(zoom > 0)) a.fail("value", "expected a positive zoom factor");
    webviews_.set_zoom(label, zoom);
    respond(Reply::null());
  } else if (op == "internal_toggle_devtools") {
    webviews_.toggle_devtools(label);
    respond(Reply::null());
  } else {
    return false;
  }
  return true;
}

}  // namespace vemora
