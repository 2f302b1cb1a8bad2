/*
 * Checks that a package's trusted comment names the very release that was announced. The comment
 * must hold "vemora" as a word of its own, followed by the version as the next word, and that
 * version is compared as text.
 */
#include <gtest/gtest.h>

#include "core/update/signed_release.h"

using namespace vemora;

TEST(SignedRelease, TheSignedReleaseMustBeTheAnnouncedOne) {
  struct Case {
    const char* comment;
    const char* announced;
    const char* reason;  // empty: accepted
  } cases[] = {
      {"vemora 0.8.0", "0.8.0", ""},
      {"vemora\t0.8.0\tbuilt 2026-12-01", "0.8.0", ""},
      {"release of vemora 1.2.0-beta.1", "1.2.0-beta.1", ""},
      {"vemora 0.6.0", "9.9.9", "the package is signed as release 0.6.0, not as the announced 9.9.9"},
      // The same number written otherwise is another text: the release step signs the feed's own.
      {"vemora v0.8.0", "0.8.0", "signed as release v0.8.0"},
      {"vemora 0.8", "0.8.0", "signed as release 0.8,"},
      {"vemora 0.8.0.1", "0.8.0", "signed as release 0.8.0.1"},
      {"vemora-0.8.0", "0.8.0", "names no release"},
      {"timestamp:1765000000\tfile:vemora-0.8.0.tar.gz\thashed", "0.8.0", "names no release"},
      {"0.8.0", "0.8.0", "names no release"},
      {"vemora", "0.8.0", "names no release"},
      {"", "0.8.0", "names no release"},
      {"Vemora 0.8.0", "0.8.0", "names no release"},
  };
  for (const auto& c : cases) {
    // No value means accepted; otherwise it holds the reason for the refusal.
    auto refusal = signed_release_refusal(c.comment, c.announced);
    if (std::string(c.reason).empty()) {
      EXPECT_FALSE(refusal) << c.comment << ": " << refusal.value_or("");
    } else {
      ASSERT_TRUE(refusal) << c.comment;
      // Looks for a part of the sentence. The comma in "0.8," pins the end of the version, so
      // "0.8.0" would not match there.
      EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.comment << ": " << *refusal;
    }
  }
  EXPECT_EQ(signed_release_refusal("timestamp:1", "0.8.0"),
            "the package's signature names no release: its trusted comment must read \"vemora 0.8.0\"");
}
