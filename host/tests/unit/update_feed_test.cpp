/*
 * Checks the steps an update goes through before a package is fetched: comparing versions,
 * refusing URLs, filling in the endpoint, reading the release record and reading the public key.
 * The functions are called directly with literal texts, so nothing here touches the network.
 * Failures come back as values: an empty optional for versions, a reason text for URLs, and an
 * error string for the feed and the key. The tests therefore check the outcome before they read a
 * value, and match just the stable part of the longer messages.
 */
#include <gtest/gtest.h>

#include "core/config/app_config.h"
#include "core/text/base64.h"
#include "core/update/minisign_verifier.h"
#include "core/update/release_feed.h"
#include "core/update/update_urls.h"
#include "core/update/version_order.h"

using namespace vemora;

TEST(VersionOrder, OrdersReleasesAndPreReleases) {
  // Numeric parts compare as numbers, so 0.7.0 is below 0.10.0 and beta.2 below beta.10. A missing
  // part counts as zero, a pre-release sorts below its release, and build data after the plus sign
  // is ignored. The twenty-digit row exceeds 64 bits, so a conversion to a machine integer would
  // overflow or lose the last digit that decides the order.
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"0.7.0", "0.7.0", 0},        {"0.7.1", "0.7.0", 1},         {"0.7.0", "0.10.0", -1},
      {"1.0", "1.0.0", 0},          {"v0.8.0", "0.7.9", 1},        {"0.7.0-beta.1", "0.7.0", -1},
      {"0.7.0-beta.2", "0.7.0-beta.10", -1}, {"0.7.0-alpha", "0.7.0-beta", -1}, {"0.7.0-1", "0.7.0-alpha", -1},
      {"0.7.0-beta", "0.7.0-beta.1", -1}, {"0.7.0+build5", "0.7.0", 0}, {"2.0.0", "10.0.0", -1},
      {"00010.0", "9.0", 1},        {"99999999999999999999.0", "99999999999999999998.9", 1},
  };
  for (const auto& c : cases) {
    auto order = compare_versions(c.a, c.b);
    ASSERT_TRUE(order) << c.a << " vs " << c.b;
    EXPECT_EQ(*order, c.order) << c.a << " vs " << c.b;
    // Swapping the sides must negate the result; a rule that looks at one side only would pass the
    // line above and fail here.
    EXPECT_EQ(*compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(VersionOrder, RefusesTextsThatAreNoVersions) {
  for (const char* text : {"", "v", "1..0", "1.0.", ".1", "1.0-", "1.0-be ta", "latest", "1.x", "1.0+", "-1.0"}) {
    EXPECT_FALSE(is_version(text)) << '"' << text << '"';
    // A text that is no version yields no order at all, so a caller can't mistake it for an older
    // or equal release.
    EXPECT_FALSE(compare_versions(text, "0.7.0")) << '"' << text << '"';
  }
}

TEST(UpdateUrls, OnlyHttpsOrLoopbackHttp) {
  struct Case {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://updates.example/x/latest.json", true},
      {"HTTPS://updates.example", true},
      {"http://127.0.0.1:47305/storage/latest.json", true},
      {"http://127.45.2.9/p.tar.gz", true},
      {"http://[::1]:8080/p", true},
      {"http://localhost:9/p", true},
      {"http://updates.example/latest.json", false},
      {"http://128.0.0.1/p", false},
      {"http://127.0.0.1.evil.example/p", false},
      {"http://127.0.0.1@evil.example/p", false},
      {"https://user@updates.example/p", false},
      {"http://127.0.0.1\\@evil.example/p", false},
      {"http://0127.0.0.1/p", false},
      {"ftp://updates.example/p", false},
      {"file:///etc/passwd", false},
      {"https:///nohost", false},
      {"updates.example/latest.json", false},
      {"https://updates.vemora.invalid/latest.json", false},
      {"https://UPDATES.INVALID:443/x", false},
  };
  // The function returns the reason for refusing, so an empty result means the URL is allowed.
  for (const auto& c : cases) EXPECT_EQ(!update_url_refusal(c.url).has_value(), c.allowed) << c.url;
}

TEST(UpdateUrls, FillsEveryPlaceholder) {
  // The target placeholder stands in the template twice, which catches a replacement that stops at
  // the first match.
  EXPECT_EQ(fill_endpoint("https://h/{{target}}/{{arch}}/{{current_version}}/{{bundle_type}}/{{target}}.json",
                          "linux-x86_64", "x86_64", "0.7.0", "tar.gz"),
            "https://h/linux-x86_64/x86_64/0.7.0/tar.gz/linux-x86_64.json");
}

namespace {

// The text of a minisign signature file; its content does not matter for parsing.
const std::string k_signature =
    "untrusted comment: signature from minisign secret key\nRUQ\ntrusted comment: t\nAAAA\n";

// The rest is pasted straight after the version member, so it has to start with a comma or be
// empty to stay valid JSON.
std::string feed(const std::string& rest) { return "{\"version\":\"0.8.0\"" + rest + "}"; }

}  // namespace

TEST(ReleaseFeed, PicksThePlatformEntryOrTheTopLevelOne) {
  // The signature may come as plain text or as base64 of that text, and both must parse to the
  // same plain text. Dumping through Json escapes the line breaks, which a JSON string may not
  // hold raw.
  std::string sig_json = Json(k_signature).dump();
  std::string sig_b64 = Json(base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(k_signature.data()),
                                                     k_signature.size())))
                            .dump();
  struct Case {
    std::string body;
    std::string url;
  } cases[] = {
      {feed(",\"notes\":\"n\",\"pub_date\":\"2026-12-01T00:00:00Z\",\"platforms\":{\"windows-x86_64\":{\"url\":\"https://h/w\","
            "\"signature\":" + sig_json + "},\"linux-x86_64\":{\"url\":\"https://h/l\",\"signature\":" + sig_json + "}}"),
       "https://h/l"},
      {feed(",\"url\":\"https://h/top\",\"signature\":" + sig_b64), "https://h/top"},
  };
  for (const auto& c : cases) {
    auto record = parse_release_feed(c.body, "linux-x86_64");
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record.value().version, "0.8.0");
    EXPECT_EQ(record.value().url, c.url);
    EXPECT_EQ(record.value().signature, k_signature);
  }
  // The raw member keeps the whole document, so the Windows entry is still there although the
  // Linux one was picked.
  auto full = parse_release_feed(cases[0].body, "linux-x86_64");
  EXPECT_EQ(full.value().notes, "n");
  EXPECT_EQ(full.value().pub_date, "2026-12-01T00:00:00Z");
  EXPECT_EQ(full.value().raw["platforms"].size(), 2u);
}

TEST(ReleaseFeed, MalformedRecordsAreRefusedWithTheirReason) {
  std::string sig = Json(k_signature).dump();
  // Each row breaks one thing, and the reason has to name it. A version of the wrong type counts
  // as missing, while a text that can't be ordered gets its own reason; an empty signature counts
  // as none.
  struct Case {
    std::string body;
    const char* reason;
  } cases[] = {
      {"not json", "not JSON"},
      {"[1]", "not a JSON object"},
      {"{\"url\":\"https://h/p\",\"signature\":" + sig + "}", "no version"},
      {"{\"version\":7,\"url\":\"https://h/p\",\"signature\":" + sig + "}", "no version"},
      {"{\"version\":\"newest\",\"url\":\"https://h/p\",\"signature\":" + sig + "}", "is not a version"},
      {feed(",\"notes\":5,\"url\":\"https://h/p\",\"signature\":" + sig), "notes is not a text"},
      {feed(",\"platforms\":{\"windows-x86_64\":{\"url\":\"https://h/w\",\"signature\":" + sig + "}}"),
       "no package for linux-x86_64"},
      {feed(",\"platforms\":[]"), "platforms is not an object"},
      {feed(",\"platforms\":{\"linux-x86_64\":{\"signature\":" + sig + "}}"), "no package url"},
      {feed(",\"url\":\"https://h/p\""), "no package signature"},
      {feed(",\"url\":\"https://h/p\",\"signature\":\"\""), "no package signature"},
      {feed(",\"url\":\"https://h/p\",\"signature\":\"bm90IGEgc2lnbmF0dXJl\""), "neither a minisign signature"},
  };
  for (const auto& c : cases) {
    auto record = parse_release_feed(c.body, "linux-x86_64");
    ASSERT_FALSE(record) << c.body;
    EXPECT_NE(record.error().find("the update feed's release record is malformed: "), std::string::npos);
    EXPECT_NE(record.error().find(c.reason), std::string::npos) << record.error();
  }
}

TEST(MinisignPublicKey, ReadsTheConfiguredKeyFile) {
  // This reads the key the application is really configured with, so a damaged key in the
  // configuration fails here and not at a user's first update.
  auto key = parse_minisign_public_key(make_app_config().plugins["updater"]["pubkey"].get<std::string>());
  ASSERT_TRUE(key) << key.error();
  // The id that the key file's comment names.
  EXPECT_EQ(minisign_key_id_text(key.value().key_id), "E7EDFB1705EB30BB");
  for (const char* bad : {"", "!!!!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK" /* only a comment line */}) {
    auto refused = parse_minisign_public_key(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_NE(refused.error().find("the update public key is malformed"), std::string::npos);
  }
}
