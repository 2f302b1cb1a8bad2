/*
 * Checks how a requested URL becomes one of the exported files. asset_request_path first reduces
 * the URL to a decoded relative path, and serve_asset then looks that path up in an asset table,
 * trying further names before it falls back to the index page. The serving tests build their
 * tables from k_export, or from a smaller set where the index page has to be absent.
 */
#include <gtest/gtest.h>

#include "core/assets/asset_serving.h"
#include "tests/fakes/reversing_decompressor.h"

using namespace vemora;

namespace {

// The entries are chosen to tell the lookup steps apart: docs exists both as a page and as a
// folder, guide only as a folder, and one image has a space in its name.
const AssetFiles k_export{
    {"/index.html", "<p>overlay</p>"},
    {"/index.txt", "0:index payload"},
    {"/login.html", "<p>login</p>"},
    {"/login.txt", "0:login payload"},
    {"/r.html", "<p>r</p>"},
    {"/404.html", "<p>404</p>"},
    {"/docs.html", "<p>docs page</p>"},
    {"/docs/index.html", "<p>docs folder</p>"},
    {"/guide/index.html", "<p>guide</p>"},
    {"/images/a b.png", "\x89PNG\r\n\x1a\n...."},
};

}  // namespace

// The query is cut before decoding, so /what%3F.txt?x keeps its encoded question mark and gives
// what?.txt. Leading slashes go after decoding, so /%2Flogin gives login. A percent sign without
// two hex digits stays as it is, and an empty path becomes index.html.
TEST(AssetRequestPath, TakesTheDecodedPathWithoutQueryFragmentOrLeadingSlash) {
  struct Case {
    std::string_view url, path;
  };
  for (auto [url, path] : {
           Case{"/", "index.html"},
           Case{"", "index.html"},
           Case{"/?x=1", "index.html"},
           Case{"/login.txt?x=1", "login.txt"},
           Case{"/login#top", "login"},
           Case{"/a#b?c", "a"},
           Case{"//login", "login"},
           Case{"/%6Cogin", "login"},
           Case{"/images/a%20b.png", "images/a b.png"},
           Case{"/%2Flogin", "login"},
           Case{"/100%", "100%"},
           Case{"/a%2", "a%2"},
           Case{"/a%zz", "a%zz"},
           Case{"/what%3F.txt?x", "what?.txt"},
           Case{"vemora-app://localhost/login.txt?_rsc=1", "login.txt"},
           Case{"vemora-app://localhost", "index.html"},
           Case{"vemora-app://localhost?x", "index.html"},
       })
    EXPECT_EQ(asset_request_path(url), path) << url;
}

// For /guide there is no such file and no /guide.html, so /guide/index.html answers. /docs stops
// one step earlier at /docs.html, although the folder page exists too. /login/ matches none of
// these and gets the index page, not the login page.
TEST(ServeAsset, FindsThePathThenHtmlThenIndexThenTheIndexPage) {
  TestAssetTable t(k_export);
  struct Case {
    std::string_view url, served, type;
  };
  for (auto [url, served, type] : {
           Case{"/", "/index.html", "text/html"},
           Case{"/index.html", "/index.html", "text/html"},
           Case{"/index", "/index.html", "text/html"},
           Case{"/login", "/login.html", "text/html"},
           Case{"/login.txt", "/login.txt", "text/plain"},
           Case{"/login.txt?x=1", "/login.txt", "text/plain"},
           Case{"/index.txt?_rsc=3lb4g", "/index.txt", "text/plain"},
           Case{"/r", "/r.html", "text/html"},
           Case{"/r?rec=true", "/r.html", "text/html"},
           Case{"/docs", "/docs.html", "text/html"},
           Case{"/guide", "/guide/index.html", "text/html"},
           Case{"/404.html", "/404.html", "text/html"},
           Case{"/no-such-page", "/index.html", "text/html"},
           Case{"/login/", "/index.html", "text/html"},
           Case{"/images/a%20b.png", "/images/a b.png", "image/png"},
       }) {
    auto answer = serve_asset(*t.table, url);
    ASSERT_TRUE(answer) << url;
    EXPECT_EQ(answer->path, served) << url;
    EXPECT_EQ(answer->content_type, type) << url;
    // The result of get is dereferenced, so each served path in the table above has to exist in
    // k_export.
    EXPECT_EQ(answer->bytes, *t.table->get(served)) << url;
  }
}

TEST(ServeAsset, RootAndIndexPageGiveTheSameBytes) {
  TestAssetTable t(k_export);
  auto root = serve_asset(*t.table, "/");
  ASSERT_TRUE(root);
  // Compared with the literal text, so this does not rest on the table's own get as the test above
  // does.
  EXPECT_EQ(std::string(root->bytes.begin(), root->bytes.end()), "<p>overlay</p>");
  EXPECT_EQ(root->bytes, serve_asset(*t.table, "/index.html")->bytes);
}

TEST(ServeAsset, AnswersNothingWithoutAnIndexPageOrForADamagedAsset) {
  TestAssetTable no_index(AssetFiles{{"/login.html", "<p>login</p>"}});
  // With no index page to fall back on, an unknown path gets no answer, while /login is still
  // found through /login.html.
  EXPECT_FALSE(serve_asset(*no_index.table, "/nope"));
  EXPECT_TRUE(serve_asset(*no_index.table, "/login"));

  // A damaged asset is not covered up with the index page.
  TestAssetTable damaged(k_export, {"<p>login</p>"});
  // The table is told which contents are damaged, here those of /login.html. The path is found but
  // cannot be read, so the answer is empty; /r shows that the other assets are unaffected.
  EXPECT_FALSE(serve_asset(*damaged.table, "/login"));
  EXPECT_TRUE(serve_asset(*damaged.table, "/r"));
}
