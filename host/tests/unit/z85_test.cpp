/*
 * Checks the Z85 coding of bytes as text, the bridge key made with it and the comparison of two
 * keys. A fake random source hands out chosen bytes, so the key can be compared with an exact
 * string.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "core/bridge/bridge_key.h"
#include "core/bridge/z85.h"
#include "tests/fakes/fake_random_source.h"

using namespace vemora;

TEST(Z85, EncodesTheRfcTestVector) {
  const std::array<std::uint8_t, 8> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld"), std::vector<std::uint8_t>(hello.begin(), hello.end()));
}

TEST(Z85, SixteenZeroBytesAreTwentyZeroDigits) {
  std::array<std::uint8_t, 16> zeros{};
  EXPECT_EQ(z85_encode(zeros), std::string(20, '0'));
}

TEST(Z85, RefusesLengthsThatAreNotWholeWords) {
  // Z85 turns 4 bytes into 5 characters, so neither 3 bytes nor 4 characters make a whole word.
  std::array<std::uint8_t, 3> three{};
  EXPECT_FALSE(z85_encode(three));
  EXPECT_FALSE(z85_decode("abcd"));
}

TEST(BridgeKey, IsTwentyZ85CharactersFromTheRandomSource) {
  // 16 bytes are four words and so 20 characters; the first word, 0xFFFFFFFF, becomes %nSc0.
  FakeRandomSource random({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B});
  EXPECT_EQ(make_bridge_key(random), "%nSc000000HelloWorld");
}

TEST(BridgeKey, FailedRandomSourceGivesNoKey) {
  FakeRandomSource random({}, /*fails=*/true);
  EXPECT_EQ(make_bridge_key(random), "");
}

TEST(BridgeKey, ComparisonNeedsEveryCharacter) {
  EXPECT_TRUE(bridge_key_equals("abcdefghij0123456789", "abcdefghij0123456789"));
  // The unequal pairs differ in the last character, in letter case or in length, so matching a
  // prefix or ignoring case would fail here.
  EXPECT_FALSE(bridge_key_equals("abcdefghij0123456789", "abcdefghij012345678A"));
  EXPECT_FALSE(bridge_key_equals("abcdefghij0123456789", "Abcdefghij0123456789"));
  EXPECT_FALSE(bridge_key_equals("abcdefghij0123456789", "abcdefghij"));
  EXPECT_FALSE(bridge_key_equals("abcdefghij0123456789", ""));
}
