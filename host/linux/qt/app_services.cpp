/*
 * Answers a page's requests about webviews, events, the application, paths, the process and
 * dialogs. Each service picks its branch by operation name, reads the JSON arguments through
 * `ArgReader` and replies through the responder, with an error for an unknown name. The services
 * reach windows and configuration through the shared host. Most replies are sent before `call`
 * returns, but a dialog replies when its box closes, and exit and restart pass to the host without
 * a reply.
 */
#include "linux/qt/app_services.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QWebEngineView>
#include <QtGlobal>

#include "core/commands/arg_reader.h"
#include "linux/qt/web_window.h"

namespace vemora {

namespace {

// An event's name as the page gives it: a text that is not empty.
std::string event_name(const ArgReader& a) {
  std::string event = a.string("event");
  if (event.empty()) a.fail("event", "expected a non-empty event name");
  return event;
}

Json string_json(const QString& s) { return Json(s.toStdString()); }

}  // namespace

void WebviewService::call(std::string_view op, const Json& args, const std::string& caller, Responder respond) {
  ArgReader a(std::string(op), args);
  if (op == "get_all_webviews") {
    Json list = Json::array();
    // A window holds one webview, so one label serves for both.
    for (auto* w : host_.windows()) list.push_back({{"label", w->label()}, {"windowLabel", w->label()}});
    respond(Reply::json(list));
    return;
  }
  // Without a `label` the operation applies to the window that asked.
  WebWindow* w = host_.window(a.optional_string("label").value_or(caller));
  if (!w) {
    respond(Reply::error("webview not found"));
    return;
  }
  double scale = w->devicePixelRatioF();
  if (op == "webview_position") {
    respond(Reply::json({{"x", 0}, {"y", 0}}));
  } else if (op == "webview_size") {
    // Qt measures widgets in logical pixels and the reply is in physical ones: a width of 800 at
    // scale 1.5 gives 1200. The cast drops any fraction.
    respond(Reply::json({{"width", static_cast<int>(w->width() * scale)}, {"height", static_cast<int>(w->height() * scale)}}));
  } else if (op == "set_webview_zoom") {
    double zoom = a.f64("value");
    // Written this way round so that NaN is refused as well; `zoom <= 0` would let it through.
    if (!(zoom > 0)) a.fail("value", "expected a positive zoom factor");
    w->setZoomFactor(zoom);
    respond(Reply::null());
  } else if (op == "internal_toggle_devtools") {
    auto* page = w->page();
    // The attached tools page is itself the open or closed state of this toggle. Closing the view
    // only schedules its deletion, so the page still exists when it is detached on the next line.
    if (QWebEnginePage* tools = page->devToolsPage()) {
      if (auto* view = qobject_cast<QWebEngineView*>(QWebEngineView::forPage(tools))) view->close();
      page->setDevToolsPage(nullptr);
    } else {
      auto* view = new QWebEngineView();
      // The view has no parent, so closing it is what frees it.
      view->setAttribute(Qt::WA_DeleteOnClose);
      view->resize(900, 600);
      page->setDevToolsPage(view->page());
      view->show();
    }
    respond(Reply::null());
  } else {
    respond(Reply::error("unknown webview operation " + std::string(op)));
  }
}

namespace {
constexpr std::string_view k_close_requested = "close-requested";
}  // namespace

void EventService::call(std::string_view op, const Json& args, const std::string& caller, Responder respond) {
  ArgReader a(std::string(op), args);
  if (op == "listen") {
    std::string event = event_name(a);
    // A page that listens to close requests decides when its window closes.
    if (event == k_close_requested) {
      if (WebWindow* w = host_.window(caller)) w->hold_close(true);
    }
    // Each listener gets a new number, but no list of listeners is kept here, and emitting
    // consults none.
    respond(Reply::json(next_id_++));
  } else if (op == "unlisten") {
    if (event_name(a) == k_close_requested) {
      if (WebWindow* w = host_.window(caller)) w->hold_close(false);
    }
    respond(Reply::null());
  } else if (op == "emit" || op == "emit_to") {
    std::string target = op == "emit_to" ? a.string("target") : std::string();
    std::string event = event_name(a);
    Json payload = a.any("payload");
    // `emit` leaves the target empty and so reaches every window, as does `emit_to` with an empty
    // target or "Any"; another target is taken as one window's label.
    if (target.empty() || target == "Any") host_.broadcast(event, payload);
    else host_.send_to(target, event, payload);
    respond(Reply::null());
  } else {
    respond(Reply::error("unknown event operation " + std::string(op)));
  }
}

void AppService::call(std::string_view op, const Json&, const std::string&, Responder respond) {
  const AppConfig& c = host_.config();
  if (op == "name") respond(Reply::json(c.product_name));
  else if (op == "version") respond(Reply::json(c.version));
  else if (op == "identifier") respond(Reply::json(c.identifier));
  else if (op == "framework_version") respond(Reply::json(std::string("Qt ") + qVersion()));
  else if (op == "bundle_type") respond(Reply::json(nullptr));
  else if (op == "supports_multiple_windows") respond(Reply::json(true));
  else if (op == "register_listener" || op == "remove_listener") respond(Reply::null());
  else respond(Reply::error("unknown app operation " + std::string(op)));
}

void PathService::call(std::string_view op, const Json& args, const std::string&, Responder respond) {
  ArgReader a(std::string(op), args);
  // Read only when a branch calls it, so operations that take no `path` don't demand one.
  auto path_arg = [&] { return QString::fromStdString(a.string("path")); };
  if (op == "resolve_directory") {
    static const std::map<std::string, QStandardPaths::StandardLocation> dirs = {
        {"Home", QStandardPaths::HomeLocation},          {"Download", QStandardPaths::DownloadLocation},
        {"Document", QStandardPaths::DocumentsLocation}, {"Desktop", QStandardPaths::DesktopLocation},
        {"Temp", QStandardPaths::TempLocation},          {"AppData", QStandardPaths::AppDataLocation},
        {"AppConfig", QStandardPaths::AppConfigLocation}, {"AppCache", QStandardPaths::CacheLocation},
        {"AppLocalData", QStandardPaths::AppLocalDataLocation}, {"Picture", QStandardPaths::PicturesLocation},
        {"Audio", QStandardPaths::MusicLocation},        {"Video", QStandardPaths::MoviesLocation}};
    std::string directory = a.string("directory");
    auto it = dirs.find(directory);
    // The lines below use `it`, so this relies on `fail` not returning.
    if (it == dirs.end()) a.fail("directory", "unknown base directory `" + directory + "`");
    QString path = QString::fromStdString(a.optional_string("path").value_or(""));
    QString base = QStandardPaths::writableLocation(it->second);
    // `filePath` returns an absolute `path` unchanged, so such a path replaces the base instead of
    // being put under it.
    respond(Reply::json(string_json(path.isEmpty() ? base : QDir(base).filePath(path))));
  } else if (op == "resolve" || op == "join") {
    QString out;
    for (const auto& part : a.strings("paths")) {
      QString p = QString::fromStdString(part);
      // For `resolve` an absolute part starts over, while `join` only appends. With "/a", "b",
      // "/c", "d", `resolve` gives "/c/d" and `join` gives "/a/b/c/d" once the doubled slash is
      // cleaned.
      out = (op == "resolve" && QDir::isAbsolutePath(p)) || out.isEmpty() ? p : out + "/" + p;
    }
    // Anchors a relative result to the current directory. Cleaning works on the text alone: ".."
    // is folded without looking at the disk or following links.
    if (op == "resolve") out = QDir::cleanPath(QDir::current().absoluteFilePath(out));
    else out = QDir::cleanPath(out);
    respond(Reply::json(string_json(out)));
  } else if (op == "normalize") {
    respond(Reply::json(string_json(QDir::cleanPath(path_arg()))));
  } else if (op == "dirname") {
    // A bare file name has the directory ".".
    respond(Reply::json(string_json(QFileInfo(path_arg()).path())));
  } else if (op == "extname") {
    // Only what follows the last dot, without the dot: "a.tar.gz" gives "gz".
    respond(Reply::json(string_json(QFileInfo(path_arg()).suffix())));
  } else if (op == "basename") {
    QString name = QFileInfo(path_arg()).fileName();
    QString ext = QString::fromStdString(a.optional_string("ext").value_or(""));
    // `ext` is matched as given, dot included: "a.txt" becomes "a" with ".txt" but "a." with
    // "txt".
    if (!ext.isEmpty() && name.endsWith(ext)) name.chop(ext.size());
    respond(Reply::json(string_json(name)));
  } else if (op == "is_absolute") {
    respond(Reply::json(QDir::isAbsolutePath(path_arg())));
  } else {
    respond(Reply::error("unknown path operation " + std::string(op)));
  }
}

void ProcessService::call(std::string_view op, const Json& args, const std::string&, Responder respond) {
  ArgReader a(std::string(op), args);
  if (op == "exit") {
    host_.exit(a.optional_i32("code").value_or(0));
  } else if (op == "restart") {
    host_.restart();
  } else {
    respond(Reply::error("unknown process operation " + std::string(op)));
  }
}

void DialogService::call(std::string_view op, const Json& args, const std::string& caller, Responder respond) {
  if (op != "message") {
    respond(Reply::error("unknown dialog operation " + std::string(op)));
    return;
  }
  ArgReader a(std::string(op), args);
  std::string message = a.string("message");
  std::string title = a.optional_string("title").value_or("");
  std::string kind = a.optional_string("kind").value_or("info");
  // The buttons, first the default one; without a list, one button labelled `okLabel`.
  std::vector<std::string> labels;
  if (auto buttons = a.optional_strings("buttons")) {
    // An empty list is refused because the code below takes the first and last button and counts
    // down from the size.
    if (buttons->empty()) {
      respond(Reply::error("buttons must be a non-empty list of labels"));
      return;
    }
    labels = std::move(*buttons);
  } else {
    std::string ok = a.optional_string("okLabel").value_or("");
    labels.push_back(ok.empty() ? "Ok" : ok);
  }
  // The caller's window is the parent; the box frees itself when it closes, so no one else may
  // delete it.
  auto* box = new QMessageBox(host_.window(caller));
  box->setAttribute(Qt::WA_DeleteOnClose);
  // An unknown kind is shown as information.
  box->setIcon(kind == "error" ? QMessageBox::Critical : kind == "warning" ? QMessageBox::Warning : QMessageBox::Information);
  box->setWindowTitle(QString::fromStdString(title.empty() ? host_.config().product_name : title));
  // Page text is shown as plain text, never as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(message));
  std::vector<QPushButton*> buttons;
  // The box may lay buttons out by role in another order, so `buttons` keeps the order of `labels`
  // and an index fits both.
  for (std::size_t i = 0; i < labels.size(); ++i)
    buttons.push_back(box->addButton(QString::fromStdString(labels[i]),
                                     i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
  box->setDefaultButton(buttons.front());
  // Closing the box (Escape, the title bar) chooses the last button: a question's cancel.
  box->setEscapeButton(buttons.back());
  QObject::connect(box, &QMessageBox::finished, [respond, buttons, labels, box](int) {
    // Starts at the last label, so a box that finishes without a known button counts as cancelled:
    // with "Yes" and "No" the reply is "No". The page receives the label, not an index. The lambda
    // holds copies because it runs after `call` has returned.
    std::size_t chosen = labels.size() - 1;
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (box->clickedButton() == buttons[i]) chosen = i;
    respond(Reply::json(labels[chosen]));
  });
  // Returns at once, so the event loop and the other windows keep running while the box is up.
  box->open();
}

}  // namespace vemora
