/*
 * Checks that x11_keysym_for gives each code from shortcut_key_codes a keysym that no other code
 * shares, and pins three values.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/accelerator.h"
#include "linux/x11_keysyms.h"

using namespace vemora;

TEST(X11Keysyms, EveryShortcutKeyHasItsOwnKeysym) {
  std::set<std::uint32_t> seen;
  for (auto code : shortcut_key_codes()) {
    auto keysym = x11_keysym_for(code);
    ASSERT_TRUE(keysym) << code;
    // insert reports false for a keysym already in the set.
    EXPECT_TRUE(seen.insert(*keysym).second) << code << " shares its keysym with another key";
  }
  EXPECT_EQ(x11_keysym_for("Digit0"), 0x30u);
  EXPECT_EQ(x11_keysym_for("BracketRight"), 0x5du);
  EXPECT_EQ(x11_keysym_for("KeyA"), 0x61u) << "letters grab their unshifted keysym";
}
