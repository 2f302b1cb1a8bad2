#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vemora {

enum class MessageKind { Info, Warning, Error };

struct MessageDialog {
  std::string title;
  std::string message;  // plain text, never markup
  MessageKind kind = MessageKind::Info;
  std::vector<std::string> buttons;  // the default first, at least one
};

// Native message boxes, over the window with `owner`'s label when there is one.
class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;
  // `chosen` gets the index of the chosen button; closing the box chooses the last one.
  virtual void show(const std::string& owner, const MessageDialog& dialog,
                    std::function<void(std::size_t chosen)> chosen) = 0;
};

}  // namespace vemora
