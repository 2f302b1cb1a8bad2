#pragma once
#include <QAbstractNativeEventFilter>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/shortcuts/key_repeat_filter.h"
#include "core/shortcuts/shortcut_registry.h"
#include "ports/key_grabber.h"

struct xcb_connection_t;
typedef struct _XDisplay Display;

namespace vemora {

// Key grabs on the X root window through Qt's own X connection; the key presses and releases
// of the grabbed combinations arrive through Qt's event loop. UI thread only.
class X11KeyGrabber : public KeyGrabber, public QAbstractNativeEventFilter {
 public:
  using KeyHandler = std::function<void(const Accelerator&, KeyState)>;
  explicit X11KeyGrabber(KeyHandler on_key);
  ~X11KeyGrabber() override;

  std::optional<std::string> grab(const Accelerator& accelerator) override;
  void ungrab(const Accelerator& accelerator) override;
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

  struct Grab {
    Accelerator accelerator;
    std::uint8_t keycode;
    std::uint16_t modifiers;
    std::uint16_t num_lock;  // the keymap's NumLock mask when grabbed
  };

 private:
  struct ModifierMasks {
    std::uint16_t alt, alt_gr, super, num_lock;
  };
  ModifierMasks modifier_masks() const;
  std::uint16_t x11_modifiers(std::uint8_t modifiers, const ModifierMasks& masks) const;
  void ungrab_variants(const Grab& grab);
  bool key_is_down(std::uint8_t keycode) const;
  bool grabbed(std::uint8_t keycode) const;
  void report_release(std::uint8_t keycode);
  void report_press(std::uint8_t keycode, std::uint16_t state);
  void flush_releases();

  KeyHandler on_key_;
  xcb_connection_t* connection_ = nullptr;
  Display* display_ = nullptr;
  std::uint32_t root_ = 0;
  std::vector<Grab> grabs_;
  KeyRepeatFilter repeats_;
  QTimer release_timer_;
};

}  // namespace vemora
