#include "linux/qt/app_services.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QWebEngineView>
#include <QtGlobal>

#include "linux/qt/web_window.h"

namespace vemora {

namespace {

std::string text_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Json string_json(const QString& s) { return Json(s.toStdString()); }

}  // namespace

void WebviewService::call(std::string_view op, const Json& args, const std::string& caller, Responder respond) {
  if (op == "get_all_webviews") {
    Json list = Json::array();
    for (auto* w : host_.windows()) list.push_back({{"label", w->label()}, {"windowLabel", w->label()}});
    respond(Reply::json(list));
    return;
  }
  std::string label = args.contains("label") && args["label"].is_string() ? args["label"].get<std::string>() : caller;
  WebWindow* w = host_.window(label);
  if (!w) {
    respond(Reply::error("webview not found"));
    return;
  }
  double scale = w->devicePixelRatioF();
  if (op == "webview_position") {
    respond(Reply::json({{"x", 0}, {"y", 0}}));
  } else if (op == "webview_size") {
    respond(Reply::json({{"width", static_cast<int>(w->width() * scale)}, {"height", static_cast<int>(w->height() * scale)}}));
  } else if (op == "set_webview_zoom") {
    auto v = args.find("value");
    if (v == args.end() || !v->is_number() || v->get<double>() <= 0) {
      respond(Reply::error("set_webview_zoom expects a positive number"));
      return;
    }
    w->setZoomFactor(v->get<double>());
    respond(Reply::null());
  } else if (op == "internal_toggle_devtools") {
    auto* page = w->page();
    if (QWebEnginePage* tools = page->devToolsPage()) {
      if (auto* view = qobject_cast<QWebEngineView*>(QWebEngineView::forPage(tools))) view->close();
      page->setDevToolsPage(nullptr);
    } else {
      auto* view = new QWebEngineView();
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
  std::string event = text_arg(args, "event");
  if (op == "listen") {
    if (event.empty()) {
      respond(Reply::error("listen expects an event name"));
      return;
    }
    // A page that listens to close requests decides when its window closes.
    if (event == k_close_requested) {
      if (WebWindow* w = host_.window(caller)) w->hold_close(true);
    }
    respond(Reply::json(next_id_++));
  } else if (op == "unlisten") {
    if (event == k_close_requested) {
      if (WebWindow* w = host_.window(caller)) w->hold_close(false);
    }
    respond(Reply::null());
  } else if (op == "emit" || op == "emit_to") {
    if (event.empty()) {
      respond(Reply::error(std::string(op) + " expects an event name"));
      return;
    }
    Json payload = args.value("payload", Json());
    std::string target = op == "emit_to" ? text_arg(args, "target") : std::string();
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
  QString path = QString::fromStdString(text_arg(args, "path"));
  if (op == "resolve_directory") {
    static const std::map<std::string, QStandardPaths::StandardLocation> dirs = {
        {"Home", QStandardPaths::HomeLocation},          {"Download", QStandardPaths::DownloadLocation},
        {"Document", QStandardPaths::DocumentsLocation}, {"Desktop", QStandardPaths::DesktopLocation},
        {"Temp", QStandardPaths::TempLocation},          {"AppData", QStandardPaths::AppDataLocation},
        {"AppConfig", QStandardPaths::AppConfigLocation}, {"AppCache", QStandardPaths::CacheLocation},
        {"AppLocalData", QStandardPaths::AppLocalDataLocation}, {"Picture", QStandardPaths::PicturesLocation},
        {"Audio", QStandardPaths::MusicLocation},        {"Video", QStandardPaths::MoviesLocation}};
    auto it = dirs.find(text_arg(args, "directory"));
    if (it == dirs.end()) {
      respond(Reply::error("unknown base directory"));
      return;
    }
    QString base = QStandardPaths::writableLocation(it->second);
    respond(Reply::json(string_json(path.isEmpty() ? base : QDir(base).filePath(path))));
  } else if (op == "resolve" || op == "join") {
    QString out;
    for (const auto& part : args.value("paths", Json::array()))
      if (part.is_string()) {
        QString p = QString::fromStdString(part.get<std::string>());
        out = (op == "resolve" && QDir::isAbsolutePath(p)) || out.isEmpty() ? p : out + "/" + p;
      }
    if (op == "resolve") out = QDir::cleanPath(QDir::current().absoluteFilePath(out));
    else out = QDir::cleanPath(out);
    respond(Reply::json(string_json(out)));
  } else if (op == "normalize") {
    respond(Reply::json(string_json(QDir::cleanPath(path))));
  } else if (op == "dirname") {
    respond(Reply::json(string_json(QFileInfo(path).path())));
  } else if (op == "extname") {
    respond(Reply::json(string_json(QFileInfo(path).suffix())));
  } else if (op == "basename") {
    QString name = QFileInfo(path).fileName();
    QString ext = QString::fromStdString(text_arg(args, "ext"));
    if (!ext.isEmpty() && name.endsWith(ext)) name.chop(ext.size());
    respond(Reply::json(string_json(name)));
  } else if (op == "is_absolute") {
    respond(Reply::json(QDir::isAbsolutePath(path)));
  } else {
    respond(Reply::error("unknown path operation " + std::string(op)));
  }
}

void ProcessService::call(std::string_view op, const Json& args, const std::string&, Responder respond) {
  if (op == "exit") {
    auto code = args.find("code");
    host_.exit(code != args.end() && code->is_number_integer() ? code->get<int>() : 0);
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
  // The buttons, first the default one; without a list, one button labelled `okLabel`.
  std::vector<std::string> labels;
  if (auto it = args.find("buttons"); it != args.end()) {
    if (!it->is_array() || it->empty()) {
      respond(Reply::error("buttons must be a non-empty list of labels"));
      return;
    }
    for (const auto& label : *it) {
      if (!label.is_string()) {
        respond(Reply::error("buttons must be a non-empty list of labels"));
        return;
      }
      labels.push_back(label.get<std::string>());
    }
  } else {
    std::string ok = text_arg(args, "okLabel");
    labels.push_back(ok.empty() ? "Ok" : ok);
  }
  std::string kind = text_arg(args, "kind");
  auto* box = new QMessageBox(host_.window(caller));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(kind == "error" ? QMessageBox::Critical : kind == "warning" ? QMessageBox::Warning : QMessageBox::Information);
  std::string title = text_arg(args, "title");
  box->setWindowTitle(QString::fromStdString(title.empty() ? host_.config().product_name : title));
  // Page text is shown as plain text, never as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(text_arg(args, "message")));
  std::vector<QPushButton*> buttons;
  for (std::size_t i = 0; i < labels.size(); ++i)
    buttons.push_back(box->addButton(QString::fromStdString(labels[i]),
                                     i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
  box->setDefaultButton(buttons.front());
  // Closing the box (Escape, the title bar) chooses the last button: a question's cancel.
  box->setEscapeButton(buttons.back());
  QObject::connect(box, &QMessageBox::finished, [respond, buttons, labels, box](int) {
    std::size_t chosen = labels.size() - 1;
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (box->clickedButton() == buttons[i]) chosen = i;
    respond(Reply::json(labels[chosen]));
  });
  box->open();
}

}  // namespace vemora
