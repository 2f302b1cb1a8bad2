/*
 * Builds indexes over made-up asset paths and checks that n keys fill exactly n slots, and that a
 * lookup with only the hash key and the displacements finds the slot the build assigned.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/assets/perfect_hash.h"

using namespace vemora;

namespace {

// Paths must differ, as duplicates are refused. Pages come in pairs such as "/route1.html" and
// "/route1.txt", which differ only at the end.
std::vector<std::string> generated_paths(std::size_t n) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < n; ++i)
    paths.push_back(i % 3 == 0   ? "/_next/static/chunks/" + std::to_string(i * 7919) + "-a1b2.js"
                    : i % 3 == 1 ? "/route" + std::to_string(i) + ".html"
                                 : "/route" + std::to_string(i - 1) + ".txt");
  return paths;
}

}  // namespace

TEST(PerfectHash, EveryKeyGetsItsOwnSlotAndLookupFindsIt) {
  for (std::size_t n : {1u, 2u, 5u, 6u, 113u, 2000u}) {
    SCOPED_TRACE(n);
    auto keys = generated_paths(n);
    PerfectHash index = build_perfect_hash(keys);
    // One displacement for every five keys, rounded up: 5 keys need 1, 6 need 2, 113 need 23.
    EXPECT_EQ(index.displacements.size(), (n + 4) / 5);
    ASSERT_EQ(index.slots.size(), n);
    std::set<std::size_t> used;
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_LT(index.slots[i], n);
      EXPECT_TRUE(used.insert(index.slots[i]).second) << keys[i] << " shares a slot";
      EXPECT_EQ(perfect_hash_slot(index.hash_key, index.displacements, n, keys[i]), index.slots[i]) << keys[i];
    }
  }
}

// The hash key is compared too, so it may not be drawn at random for each build.
TEST(PerfectHash, SameKeysGiveTheSameIndex) {
  auto keys = generated_paths(113);
  PerfectHash a = build_perfect_hash(keys), b = build_perfect_hash(keys);
  EXPECT_EQ(a.hash_key, b.hash_key);
  EXPECT_EQ(a.slots, b.slots);
}

// Equal keys hash alike under every hash key, so no search could part them.
TEST(PerfectHash, RefusesDuplicateKeys) {
  std::vector<std::string> keys{"/a", "/b", "/a"};
  EXPECT_THROW(build_perfect_hash(keys), std::invalid_argument);
}
