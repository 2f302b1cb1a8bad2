/*
 * Builds small asset tables in memory and checks lookup by path, sharing of equal contents, the
 * script digests and the refusal of bad input. The fixture turns plain files into an image, and
 * the table then serves paths from that image through a decompressor that stands in for the real
 * one. Some faults are refused when the image or table is constructed, whereas a stream that fails
 * to decode shows up only when its asset is fetched.
 */
#include <gtest/gtest.h>

#include "core/assets/embedded_asset_table.h"
#include "tests/fakes/reversing_decompressor.h"

using namespace vemora;

namespace {

// Gives a missing asset its own text, so that a failed lookup cannot be mistaken for an empty
// file.
std::string text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : "<absent>";
}

}  // namespace

TEST(EmbeddedAssetTable, GivesEveryAssetOfAGeneratedTableAndNothingElse) {
  AssetFiles files;
  for (int i = 0; i < 500; ++i)
    files.push_back({"/_next/static/chunks/" + std::to_string(i) + ".js", "chunk " + std::to_string(i)});
  TestAssetTable t(files);
  for (const auto& [path, content] : files) EXPECT_EQ(text(t.table->get(path)), content) << path;

  // These are near misses of real paths: one past the last index 499, a prefix, an extension,
  // another letter case and a leading zero. The last string needs its explicit length of 26,
  // because without it the text would end at the NUL after 25 characters and name an existing
  // asset.
  for (std::string absent : std::initializer_list<std::string>{"/_next/static/chunks/500.js", "/_next/static/chunks/1.j", "/_next/static/chunks/1.js/",
                             "/_next/static/chunks/1.JS", "/_next/static/chunks/01.js", "/_next/static/chunks/",
                             "/", "", std::string("/_next/static/chunks/1.js\0", 26)}) {
    EXPECT_FALSE(t.table->get(absent)) << absent;
    EXPECT_FALSE(t.table->contains(absent)) << absent;
  }
  EXPECT_EQ(t.table->size(), 500u);
}

// Only the leading run of slashes is reduced to one; a double slash further in stays, as "a//b"
// shows. Lookups accept the same spellings.
TEST(EmbeddedAssetTable, NormalisesToExactlyOneLeadingSlash) {
  struct Case {
    std::string_view in, out;
  };
  for (auto [in, out] : {Case{"index.html", "/index.html"}, Case{"/index.html", "/index.html"},
                         Case{"///index.html", "/index.html"}, Case{"", "/"}, Case{"//", "/"},
                         Case{"a//b", "/a//b"}})
    EXPECT_EQ(normalise_asset_path(in), out) << in;

  TestAssetTable t(AssetFiles{{"/index.html", "<html>"}});
  for (auto path : {"index.html", "/index.html", "//index.html"}) EXPECT_EQ(text(t.table->get(path)), "<html>") << path;
}

TEST(EmbeddedAssetTable, StoresIdenticalContentsOnceAndDecodesEachCopy) {
  TestAssetTable t(AssetFiles{{"/fonts/a.ttf", "same font"},
                    {"/_next/static/media/a.1234.ttf", "same font"},
                    {"/index.html", "page"}});
  // Three assets share two streams, 9 bytes for "same font" and 4 for "page", 13 together.
  EXPECT_EQ(t.image.stream_count, 2u);
  EXPECT_EQ(t.image.streams.size(), std::string("same font").size() + std::string("page").size());
  EXPECT_EQ(text(t.table->get("/fonts/a.ttf")), "same font");
  EXPECT_EQ(text(t.table->get("/_next/static/media/a.1234.ttf")), "same font");
  EXPECT_EQ(text(t.table->get("/index.html")), "page");
  // Paths come back sorted by byte value, not in the order given: "_" sorts before "f".
  EXPECT_EQ(t.table->paths(), (std::vector<std::string>{"/_next/static/media/a.1234.ttf", "/fonts/a.ttf", "/index.html"}));
}

TEST(EmbeddedAssetTable, EmptyFilesAreAssetsToo) {
  TestAssetTable t(AssetFiles{{"/empty.txt", ""}, {"/index.html", "x"}});
  auto bytes = t.table->get("/empty.txt");
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->empty());
}

// contains() looks only at the path, so it can be true where get() returns nothing. Other assets
// stay readable.
TEST(EmbeddedAssetTable, ADamagedStreamIsAbsentNotWrongBytes) {
  TestAssetTable t(AssetFiles{{"/index.html", "page"}, {"/app.js", "script"}}, {"script"});
  EXPECT_TRUE(t.table->contains("/app.js"));
  EXPECT_FALSE(t.table->get("/app.js"));
  EXPECT_EQ(text(t.table->get("/index.html")), "page");
}

TEST(EmbeddedAssetTable, RefusesAStreamOutsideTheData) {
  TestAssetTable t(AssetFiles{{"/index.html", "page"}});
  // Three bytes from offset 2 would end at 5, but the data holds only the 4 bytes of "page". The
  // span below does not own this entry, so it has to outlive the constructor call.
  EmbeddedAssetEntry beyond{"/index.html", 2, 3, 3};
  EmbeddedAssetData data = t.view.data;
  data.entries = std::span(&beyond, 1);
  EXPECT_THROW(EmbeddedAssetTable(data, std::make_shared<ReversingDecompressor>()), std::invalid_argument);
}

// Two scripts with equal content give one expression, and the stylesheet's "q" gives none. Each
// digest of 32 bytes becomes 44 base64 characters, beginning with "YWJj" for "abc".
TEST(AssetTableImage, DigestsEachDistinctScriptAsASourceExpression) {
  // The stand-in digest is the content itself, zero-padded to 32 bytes.
  TestAssetTable t(AssetFiles{{"/a.js", "abc"}, {"/b.js", "abc"}, {"/w.mjs", "xyz"}, {"/index.html", "abc"}, {"/s.css", "q"}});
  EXPECT_EQ(t.image.script_digests, (std::vector<std::string>{"'sha256-YWJjAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='",
                                                              "'sha256-eHl6AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='"}));
  ASSERT_EQ(t.table->script_digests().size(), 2u);
  EXPECT_EQ(t.table->script_digests()[0], t.image.script_digests[0]);
}

// The builder does not normalise as a lookup does: a path needs exactly one leading slash and
// something after it. A repeated path is refused too, since a lookup could not tell the two
// contents apart.
TEST(AssetTableImage, RefusesPathsThatAreNotTablePaths) {
  auto compress = ReversingDecompressor::compress;
  auto sha = [](std::span<const std::uint8_t>) { return std::array<std::uint8_t, 32>{}; };
  for (std::vector<PlainAsset> assets : {std::vector<PlainAsset>{{"index.html", {}}},
                                         std::vector<PlainAsset>{{"//index.html", {}}},
                                         std::vector<PlainAsset>{{"/", {}}},
                                         std::vector<PlainAsset>{{"/a", {}}, {"/a", {1}}}})
    EXPECT_THROW(build_asset_table_image(assets, compress, sha), std::invalid_argument) << assets[0].path;
}
