/*
 * Shows a message box without blocking: `show` builds it, opens it and returns, and `chosen` later
 * receives the index of the button picked. The box deletes itself once closed.
 */
#include "linux/qt/qt_message_dialogs.h"

#include <QMessageBox>
#include <QPushButton>

#include "linux/qt/web_window.h"

namespace vemora {

void QtMessageDialogs::show(const std::string& owner, const MessageDialog& dialog,
                            std::function<void(std::size_t)> chosen) {
  auto* box = new QMessageBox(host_.window(owner));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(dialog.kind == MessageKind::Error     ? QMessageBox::Critical
               : dialog.kind == MessageKind::Warning ? QMessageBox::Warning
                                                     : QMessageBox::Information);
  box->setWindowTitle(QString::fromStdString(dialog.title));
  // Page text is shown as plain text, never as markup.
  box->setTextFormat(Qt::PlainText);
  box->setText(QString::fromStdString(dialog.message));
  std::vector<QPushButton*> buttons;
  for (std::size_t i = 0; i < dialog.buttons.size(); ++i)
    buttons.push_back(box->addButton(QString::fromStdString(dialog.buttons[i]),
                                     i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
  // `front` and `back` need at least one button, so `dialog.buttons` must not be empty. With a
  // single button it is both default and escape.
  box->setDefaultButton(buttons.front());
  // Closing the box (Escape, the title bar) chooses the last button: a question's cancel.
  box->setEscapeButton(buttons.back());
  // The button list is captured by copy, since the local one is gone by the time the box finishes.
  QObject::connect(box, &QMessageBox::finished, [chosen, buttons, box](int) {
    // Starts from the last button, which stands if no match is found. With three buttons and the
    // second clicked, the loop sets 1.
    std::size_t index = buttons.size() - 1;
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (box->clickedButton() == buttons[i]) index = i;
    chosen(index);
  });
  box->open();
}

}  // namespace vemora
