/*
 * Reads and changes the web views of windows named by label. The window is looked up through the
 * host on every call and no pointer is kept, so one that has gone is simply not found: sizes are
 * then 0, the scale 1.0, and changes do nothing.
 */
#include "linux/qt/qt_webview_control.h"

#include <QWebEngineView>

#include "linux/qt/web_window.h"

namespace vemora {

std::vector<std::string> QtWebviewControl::labels() {
  std::vector<std::string> out;
  for (auto* w : host_.windows()) out.push_back(w->label());
  return out;
}

int QtWebviewControl::width(const std::string& label) {
  WebWindow* w = host_.window(label);
  return w ? w->width() : 0;
}

int QtWebviewControl::height(const std::string& label) {
  WebWindow* w = host_.window(label);
  return w ? w->height() : 0;
}

double QtWebviewControl::scale(const std::string& label) {
  WebWindow* w = host_.window(label);
  return w ? w->devicePixelRatioF() : 1.0;
}

void QtWebviewControl::set_zoom(const std::string& label, double factor) {
  if (WebWindow* w = host_.window(label)) w->setZoomFactor(factor);
}

void QtWebviewControl::toggle_devtools(const std::string& label) {
  WebWindow* w = host_.window(label);
  if (!w) return;
  auto* page = w->page();
  // The page's own link to a tools page is the open or closed state; no flag is kept here.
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
}

}  // namespace vemora
