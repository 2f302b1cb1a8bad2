/*
 * Draws two bridge keys from separate system random sources and checks that each has 20 characters
 * of the Z85 alphabet and that they differ.
 */
#include <gtest/gtest.h>

#include "core/bridge/bridge_key.h"
#include "core/bridge/z85.h"
#include "linux/system_random.h"

using namespace vemora;

TEST(BridgeKeyFromTheSystem, TwoLaunchesGetDifferentKeysOfTheZ85Alphabet) {
  SystemRandom first_launch, second_launch;
  std::string a = make_bridge_key(first_launch), b = make_bridge_key(second_launch);
  EXPECT_EQ(a.size(), 20u);
  EXPECT_EQ(b.size(), 20u);
  EXPECT_NE(a, b);
  for (char c : a + b) EXPECT_NE(k_z85_alphabet.find(c), std::string_view::npos) << c;
}
