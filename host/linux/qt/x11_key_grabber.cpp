/*
 * Turns global shortcuts into passive key grabs on the X root window and their events into Pressed
 * and Released calls. grab() translates the key and modifiers through the current keymap and
 * records the result in grabs_, which the event filter consults to pick out its own keys. Those
 * events pass through repeats_, which separates autorepeat from real presses; a release it holds
 * back is reported when release_timer_ fires, unless a press settles it first. Without an X11
 * connection the object stays idle and grab() returns an error text.
 */
#include "linux/qt/x11_key_grabber.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <memory>
#include <set>

#include "linux/x11_keysyms.h"

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace vemora {

namespace {

constexpr std::uint8_t k_bad_access = 10;
// Shift, Lock, Control and Mod1 to Mod5; the rest of an event's state is buttons and XKB group.
constexpr std::uint16_t k_key_modifiers = 0xFF;

// A grab matches one exact modifier state, so each lock combination needs its own. With NumLock on
// 0x10 the extras are 0, 0x02, 0x10 and 0x12.
std::array<std::uint16_t, 4> lock_variants(const X11KeyGrabber::Grab& g) {
  return {0, LockMask, g.num_lock, static_cast<std::uint16_t>(LockMask | g.num_lock)};
}

}  // namespace

X11KeyGrabber::X11KeyGrabber(KeyHandler on_key) : on_key_(std::move(on_key)) {
  // Long enough for the press that a repeat's release comes with, even when read separately.
  release_timer_.setSingleShot(true);
  release_timer_.setInterval(20);
  QObject::connect(&release_timer_, &QTimer::timeout, [this] { flush_releases(); });
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection() || !x11->display()) return;
  connection_ = x11->connection();
  display_ = x11->display();
  root_ = DefaultRootWindow(display_);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

X11KeyGrabber::~X11KeyGrabber() {
  // The connection belongs to Qt, so nothing is sent on it once the application object is gone.
  if (!connection_ || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->removeNativeEventFilter(this);
  for (const auto& g : grabs_) ungrab_variants(g);
  xcb_flush(connection_);
}

X11KeyGrabber::ModifierMasks X11KeyGrabber::modifier_masks() const {
  // Which of Mod1..Mod5 carries Alt, AltGr, Super and NumLock depends on the keymap.
  std::unique_ptr<XModifierKeymap, int (*)(XModifierKeymap*)> map(XGetModifierMapping(display_), XFreeModifiermap);
  auto mask_of = [&](std::initializer_list<KeySym> keysyms, std::uint16_t fallback) -> std::uint16_t {
    if (!map) return fallback;
    for (KeySym keysym : keysyms) {
      KeyCode code = XKeysymToKeycode(display_, keysym);
      // Unused slots of the modifier map hold 0, so a keysym without a key would wrongly match one
      // of them.
      if (!code) continue;
      // Rows 0 to 2 are Shift, Lock and Control; Mod1 starts at row 3. A key found in row 4 gives
      // 1 << 4, which is Mod2Mask.
      for (int mod = 3; mod < 8; ++mod)
        for (int k = 0; k < map->max_keypermod; ++k)
          if (map->modifiermap[mod * map->max_keypermod + k] == code) return static_cast<std::uint16_t>(1 << mod);
    }
    return fallback;
  };
  return {mask_of({XK_Alt_L, XK_Alt_R}, Mod1Mask), mask_of({XK_ISO_Level3_Shift, XK_Mode_switch}, Mod5Mask),
          mask_of({XK_Super_L, XK_Super_R}, Mod4Mask), mask_of({XK_Num_Lock}, Mod2Mask)};
}

std::uint16_t X11KeyGrabber::x11_modifiers(std::uint8_t modifiers, const ModifierMasks& masks) const {
  std::uint16_t out = 0;
  if (modifiers & k_mod_shift) out |= ShiftMask;
  if (modifiers & k_mod_control) out |= ControlMask;
  if (modifiers & k_mod_alt) out |= masks.alt;
  if (modifiers & k_mod_alt_gr) out |= masks.alt_gr;
  if (modifiers & k_mod_super) out |= masks.super;
  return out;
}

std::optional<std::string> X11KeyGrabber::grab(const Accelerator& accelerator) {
  if (!connection_) return "global shortcuts need an X11 display";
  auto keysym = x11_keysym_for(accelerator.key);
  KeyCode keycode = keysym ? XKeysymToKeycode(display_, *keysym) : 0;
  if (!keycode) return "no key of this keyboard gives " + accelerator.key;
  ModifierMasks masks = modifier_masks();
  Grab g{accelerator, keycode, x11_modifiers(accelerator.modifiers, masks), masks.num_lock};
  // The combination must work whether CapsLock and NumLock are on or off.
  auto variants = lock_variants(g);
  for (std::size_t i = 0; i < variants.size(); ++i) {
    // The check waits for the server's answer, so a refusal is known before the next variant. With
    // owner_events 0 the events are reported on the root window even while our own window has
    // focus, which nativeEventFilter relies on.
    auto cookie = xcb_grab_key_checked(connection_, 0, root_, g.modifiers | variants[i], g.keycode,
                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
      std::uint8_t code = error->error_code;
      free(error);
      // All variants or none: if the third is refused, the first two are given back.
      for (std::size_t j = 0; j < i; ++j) xcb_ungrab_key(connection_, g.keycode, root_, g.modifiers | variants[j]);
      xcb_flush(connection_);
      if (code == k_bad_access) return std::string("another program has grabbed it");
      return "the X server refused the grab (error " + std::to_string(code) + ")";
    }
  }
  grabs_.push_back(g);
  return std::nullopt;
}

void X11KeyGrabber::ungrab_variants(const Grab& g) {
  // Uses the NumLock mask stored with the grab, so the same combinations are released even if the
  // keymap has changed since.
  for (auto extra : lock_variants(g)) xcb_ungrab_key(connection_, g.keycode, root_, g.modifiers | extra);
}

void X11KeyGrabber::ungrab(const Accelerator& accelerator) {
  for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
    if (it->accelerator == accelerator) {
      ungrab_variants(*it);
      xcb_flush(connection_);
      // The erase invalidates the iterator, hence the return. An accelerator that was not grabbed
      // is ignored.
      grabs_.erase(it);
      return;
    }
  }
}

bool X11KeyGrabber::key_is_down(std::uint8_t keycode) const {
  std::unique_ptr<xcb_query_keymap_reply_t, decltype(&free)> keymap(
      xcb_query_keymap_reply(connection_, xcb_query_keymap(connection_), nullptr), &free);
  // One bit per keycode: 38 is bit 6 of byte 4. If the query fails, the key counts as up.
  return keymap && (keymap->keys[keycode / 8] & (1 << (keycode % 8)));
}

// Compares the keycode alone, because the modifiers may already be up when the key is released.
bool X11KeyGrabber::grabbed(std::uint8_t keycode) const {
  for (const auto& g : grabs_)
    if (g.keycode == keycode) return true;
  return false;
}

void X11KeyGrabber::report_press(std::uint8_t keycode, std::uint16_t state) {
  // Copies: the handler may change the grabs.
  const std::vector<Grab> grabs = grabs_;
  for (const auto& g : grabs) {
    if (g.keycode != keycode) continue;
    // Lock states are removed, then the rest must match exactly. Control with NumLock on 0x10
    // arrives as 0x14 and is reduced to 0x04; an additional Shift would prevent the match.
    std::uint16_t down = state & k_key_modifiers & ~(LockMask | g.num_lock);
    if (g.modifiers == down) on_key_(g.accelerator, KeyState::Pressed);
  }
}

void X11KeyGrabber::report_release(std::uint8_t keycode) {
  // Several combinations on one key share a single Released call, made with the first one stored.
  std::set<std::string> released;
  const std::vector<Grab> grabs = grabs_;
  for (const auto& g : grabs) {
    // A release ends the press whatever modifiers are still down.
    if (g.keycode == keycode && released.insert(g.accelerator.key).second) on_key_(g.accelerator, KeyState::Released);
  }
}

void X11KeyGrabber::flush_releases() {
  // No press has settled these releases in time, so they are reported as real.
  for (auto keycode : repeats_.flush()) report_release(keycode);
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (grabs_.empty() || type != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  std::uint8_t kind = event->response_type & ~0x80;
  if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
  auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
  // Other keys go on to Qt; returning true further down keeps the grabbed ones from it.
  if (key->event != root_ || !grabbed(key->detail)) return false;
  if (kind == XCB_KEY_RELEASE) {
    // Autorepeat sends a release and a press while the key stays down: one press for the page.
    // A release handled late finds the key up even when it was a repeat, so it waits for the
    // events read with it.
    if (repeats_.on_release(key->detail, key->time, key_is_down(key->detail)) == KeyRepeatFilter::Release::Hold)
      release_timer_.start();
    return true;
  }
  switch (repeats_.on_press(key->detail, key->time)) {
    case KeyRepeatFilter::Press::Swallow:
      break;
    case KeyRepeatFilter::Press::ReleaseThenPass:
      // The earlier release turned out to be real, so it is reported before the new press.
      report_release(key->detail);
      report_press(key->detail, key->state);
      break;
    case KeyRepeatFilter::Press::Pass:
      report_press(key->detail, key->state);
      break;
  }
  // Another key's release may still be waiting; stopping the timer then would leave it unreported.
  if (!repeats_.holding()) release_timer_.stop();
  return true;
}

}  // namespace vemora
