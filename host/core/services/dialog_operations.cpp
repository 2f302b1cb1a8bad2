/*
 * Turns a "message" operation into a dialog and replies with the label of the chosen button. The
 * reply comes from a callback given to `dialogs_`, so a true result means only that the operation
 * was recognised.
 */
#include "core/services/dialog_operations.h"

#include <algorithm>

#include "core/services/operation_args.h"

namespace vemora {

bool DialogOperations::call(std::string_view op, const Json& args, const std::string& caller,
                            const Responder& respond) {
  if (op != "message") return false;
  ArgReader a = operation_args("dialog", op, args);
  MessageDialog dialog;
  dialog.message = a.string("message");
  std::string title = a.optional_string("title").value_or("");
  std::string kind = a.optional_string("kind").value_or("info");
  // The buttons, first the default one; without a list, one button labelled `okLabel`.
  if (auto buttons = a.optional_strings("buttons")) {
    if (buttons->empty()) {
      respond(Reply::error("buttons must be a non-empty list of labels"));
      return true;
    }
    dialog.buttons = std::move(*buttons);
  } else {
    std::string ok = a.optional_string("okLabel").value_or("");
    // An empty label counts as none given.
    dialog.buttons.push_back(ok.empty() ? "Ok" : ok);
  }
  dialog.title = title.empty() ? default_title_ : title;
  // An unknown kind is shown as Info.
  dialog.kind = kind == "error" ? MessageKind::Error : kind == "warning" ? MessageKind::Warning : MessageKind::Info;
  // The callback holds its own copies of the responder and labels, independent of this call's
  // locals.
  dialogs_.show(caller, dialog, [respond, labels = dialog.buttons](std::size_t chosen) {
    // An index past the end picks the last label; the list is never empty here, so size() - 1
    // cannot wrap.
    respond(Reply::json(labels.at(std::min(chosen, labels.size() - 1))));
  });
  return true;
}

}  // namespace vemora
