// Table rows name only the fields that matter to them.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "core/update/updater.h"
#include "linux/link_switch_installer.h"
#include "minisign_tool.h"
#include "package_archive.h"

using namespace vemora;
using namespace vemora::testing;

namespace {

// A scripted storage host: each address answers a status and a body, announcing the body's
// length (or another one) or none, in chunks of 4096 bytes. As the port says, the body of a
// success goes to the observer alone.
class ScriptedStorage : public HttpClient {
 public:
  struct Answer {
    int status = 200;
    Bytes body;
    // Setting this apart from the body's real size makes a download that ends early or late. It
    // has no effect when announce is false.
    std::optional<std::uint64_t> announced;  // default: the body's size
    bool announce = true;
  };
  std::map<std::string, Answer> answers;
  // Records each request in order, those without an answer too, so a test can prove that something
  // was never fetched.
  std::vector<std::string> asked;

  Outcome<HttpResponse> get(const std::string& url, const TransferBounds& bounds, DownloadObserver* observer) override {
    asked.push_back(url);
    auto it = answers.find(url);
    // An address without an answer acts like a host that is down, not like a 404.
    if (it == answers.end()) return Outcome<HttpResponse>::failure("Connection refused");
    const Answer& a = it->second;
    HttpResponse response{a.status, {}};
    // Any 2xx counts as success here, including 204 with its empty body. With other statuses the
    // observer is never called and the body goes into the response.
    bool ok = a.status >= 200 && a.status <= 299;
    if (observer && ok &&
        !observer->started(a.announce ? std::optional(a.announced.value_or(a.body.size())) : std::nullopt))
      return Outcome<HttpResponse>::failure("stopped");
    // A body of 10000 bytes comes as chunks of 4096, 4096 and 1808 bytes.
    for (std::size_t at = 0; at < a.body.size(); at += 4096) {
      std::size_t n = std::min<std::size_t>(4096, a.body.size() - at);
      bool to_observer = observer && ok;
      if (to_observer && !observer->received(std::span(a.body.data() + at, n)))
        return Outcome<HttpResponse>::failure("stopped");
      // The limit is checked after the chunk has gone to the observer. With max_bytes at 20000,
      // the fifth chunk ends at 20480 and the transfer fails there.
      if (at + n > bounds.max_bytes) return Outcome<HttpResponse>::failure("too large");
      if (!to_observer) response.body.insert(response.body.end(), a.body.begin() + at, a.body.begin() + at + n);
    }
    return response;
  }
};

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The endpoint from the settings below, with {{target}} replaced by linux-x86_64.
const std::string k_feed_url = "https://storage.test/updates/linux-x86_64/latest.json";
const std::string k_package_url = "https://storage.test/updates/vemora-0.8.0.tar.gz";

// An installed 0.7.0, a storage host that offers a signed 0.8.0, and an updater between the two.
// The updater is declared last and so destroyed first, while the storage and the installer it
// works with still exist.
struct World {
  std::string root = temp_folder();
  MinisignKeys keys{temp_folder()};
  ScriptedStorage storage;
  std::vector<Json> events;
  Bytes package;
  std::unique_ptr<LinkSwitchInstaller> installer;
  std::unique_ptr<Updater> updater;

  explicit World(std::uint64_t max_package = 512u << 20, bool installed = true) {
    // Lays out what an installation looks like: one folder for each version and a relative link
    // named current. Installing a release shows up as a change of that link.
    std::system(("mkdir -p '" + root + "/versions/0.7.0' && printf old > '" + root +
                 "/versions/0.7.0/vemora' && ln -s versions/0.7.0 '" + root + "/current'")
                    .c_str());
    // Without a layout the installer stands for a program that was not installed in this form and
    // cannot replace itself.
    installer = std::make_unique<LinkSwitchInstaller>(installed ? std::optional(InstallationLayout{root, "vemora"})
                                                                : std::nullopt);
    UpdaterSettings settings;
    settings.endpoints = {"https://storage.test/updates/{{target}}/latest.json"};
    settings.pubkey = keys.config_pubkey();
    settings.current_version = "0.7.0";
    settings.target = "linux-x86_64";
    settings.arch = "x86_64";
    settings.package.max_bytes = max_package;
    updater = std::make_unique<Updater>(settings, storage, *installer);
    // Incompressible content, so that the download runs over several chunks.
    std::string program = "#!/bin/sh\n";
    // The seed is fixed and unsigned arithmetic wraps in a defined way, so each run builds the
    // same program. Its 30000 bytes barely shrink, which makes about eight chunks and also exceeds
    // the 20000 byte limit of a later test.
    std::uint32_t x = 12345;
    for (int i = 0; i < 30000; ++i) program.push_back(static_cast<char>((x = x * 1664525u + 1013904223u) >> 24));
    package = tar_gz({{"./vemora", AE_IFREG, program, "", false, 0755}});
    publish(package, sign(package));
  }
  ~World() { std::system(("rm -rf '" + root + "'").c_str()); }

  // Replaces both the feed and the package. The signature and the version are separate arguments
  // so that a test can make them contradict each other.
  void publish(const Bytes& bytes, const std::string& signature, const std::string& version = "0.8.0") {
    storage.answers[k_feed_url] = {200, bytes_of(Json{{"version", version},
                                                      {"notes", "Faster captions"},
                                                      {"pub_date", "2026-12-01T09:00:00Z"},
                                                      {"platforms",
                                                       {{"linux-x86_64", {{"url", k_package_url}, {"signature", signature}}}}}}
                                                     .dump())};
    storage.answers[k_package_url] = {200, bytes};
  }

  // Signed as the release step signs: the trusted comment names the release.
  std::string sign(const Bytes& bytes, const std::string& version = "0.8.0") const {
    return keys.sign(bytes, false, "vemora " + version);
  }

  UpdateProgress recorder() {
    return [this](const Json& e) { events.push_back(e); };
  }

  std::string current() const {
    char buffer[256];
    ssize_t n = readlink((root + "/current").c_str(), buffer, sizeof buffer);
    // readlink does not terminate the text, so its length is taken from the result. A missing link
    // gives an empty string.
    return n < 0 ? "" : std::string(buffer, static_cast<std::size_t>(n));
  }

  // Runs a check and returns the id under which the updater knows the release it found.
  // Downloading and installing take this id, so a check has to come first.
  std::uint32_t checked_rid() {
    auto found = updater->check();
    EXPECT_TRUE(found) << found.error();
    return found ? found.value().value("rid", 0u) : 0u;
  }
};

}  // namespace

TEST(Updater, CheckAnswersTheNewerReleaseOrNothing) {
  World w;
  auto found = w.updater->check();
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found.value()["version"], "0.8.0");
  EXPECT_EQ(found.value()["currentVersion"], "0.7.0");
  EXPECT_EQ(found.value()["body"], "Faster captions");
  EXPECT_EQ(found.value()["date"], "2026-12-01T09:00:00Z");
  EXPECT_EQ(found.value()["rawJson"]["platforms"]["linux-x86_64"]["url"], k_package_url);
  EXPECT_TRUE(found.value()["rid"].is_number_unsigned());
  // A check reads the feed alone; the package is not fetched yet.
  EXPECT_EQ(w.storage.asked, std::vector<std::string>{k_feed_url});

  // A beta of 0.7.0 ranks below 0.7.0 itself, so it is no update either. Each release is signed
  // under its own number, which leaves the version as the only reason to pass it over.
  for (const char* same_or_older : {"0.7.0", "0.6.9", "0.7.0-beta.3"}) {
    w.publish(w.package, w.sign(w.package, same_or_older), same_or_older);
    auto none = w.updater->check();
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none.value().is_null()) << same_or_older;
  }
  // With 204 the feed says that it has nothing to offer, which is a normal answer and not a
  // failure.
  w.storage.answers[k_feed_url] = {204, {}};
  EXPECT_TRUE(w.updater->check().value().is_null());
}

TEST(Updater, FeedFailuresAreErrorsWithClearTexts) {
  World w;
  struct Case {
    ScriptedStorage::Answer answer;
    // Only a part of the error is compared, so the message may say more around it.
    const char* text;
  } cases[] = {
      {{500, bytes_of("oops")}, "the update feed answered HTTP 500"},
      {{404, {}}, "the update feed answered HTTP 404"},
      {{200, bytes_of("{\"version\":\"0.8.0\"}")}, "malformed: no package url for linux-x86_64"},
      {{200, bytes_of("<html>")}, "malformed: not JSON"},
  };
  for (const auto& c : cases) {
    w.storage.answers[k_feed_url] = c.answer;
    auto found = w.updater->check();
    ASSERT_FALSE(found) << c.text;
    EXPECT_NE(found.error().find(c.text), std::string::npos) << found.error();
  }
  // With no answer left, the transport's own error text must come through in the message.
  w.storage.answers.erase(k_feed_url);
  EXPECT_EQ(w.updater->check().error(), "the update feed could not be fetched: Connection refused");
}

TEST(Updater, DownloadsVerifiesAndInstallsWithProgress) {
  World w;
  auto rid = w.checked_rid();
  ASSERT_EQ(w.updater->download_and_install(rid, w.recorder()), std::nullopt);
  EXPECT_EQ(w.current(), "versions/0.8.0");

  ASSERT_GE(w.events.size(), 4u) << "Started, several Progress, Finished";
  EXPECT_EQ(w.events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", w.package.size()}}}}));
  EXPECT_EQ(w.events.back(), (Json{{"event", "Finished"}}));
  std::uint64_t sum = 0;
  // Leaves out the first and the last event. Writing i + 1 < size() avoids the wrap that size() -
  // 1 would have on an empty list.
  for (std::size_t i = 1; i + 1 < w.events.size(); ++i) {
    EXPECT_EQ(w.events[i]["event"], "Progress");
    sum += w.events[i]["data"]["chunkLength"].get<std::uint64_t>();
  }
  // The chunks add up to the whole package, so none was left out or reported twice.
  EXPECT_EQ(sum, w.package.size());
}

// A legacy signature covers the bytes themselves, which are read back from the package's file.
TEST(Updater, ALegacySignatureIsCheckedOnThePackageReadBack) {
  World w;
  // The flag asks for the legacy form, while sign() in World uses the other one.
  w.publish(w.package, w.keys.sign(w.package, true, "vemora 0.8.0"));
  ASSERT_EQ(w.updater->download_and_install(w.checked_rid(), {}), std::nullopt);
  EXPECT_EQ(w.current(), "versions/0.8.0");
}

// The legacy form is checked on the package held whole: past 64 MB it is refused, not held.
TEST(Updater, ALegacySignatureOverALargePackageIsRefused) {
  World w;
  // (64 << 20) + 1 is 67108865 bytes, one more than the bound. The signature is genuine, so size
  // and form are the only reasons to refuse.
  Bytes large((64u << 20) + 1, 0x5a);
  w.publish(large, w.keys.sign(large, true, "vemora 0.8.0"));
  auto failure = w.updater->download_and_install(w.checked_rid(), {});
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("larger than 64 MB and its signature is of minisign's legacy form"), std::string::npos)
      << *failure;
  EXPECT_EQ(w.current(), "versions/0.7.0");
}

// Until the restart the running version is older than the installed one: an older release
// offered meanwhile, genuinely signed in its day, must not replace the newer.
TEST(Updater, AnUpdateIsComparedWithTheInstalledVersion) {
  World w;
  w.publish(w.package, w.sign(w.package, "9.9.9"), "9.9.9");
  auto newest = w.checked_rid();
  // Both releases use the same bytes and address, so 9.9.9 can still be downloaded after the feed
  // has moved on. Its signature and version come from its own check.
  w.publish(w.package, w.sign(w.package, "0.8.0"), "0.8.0");
  // Found while 0.7.0 was still installed, so 0.8.0 counted as newer at that moment. The
  // comparison has to be made again at the download.
  auto older = w.checked_rid();
  ASSERT_EQ(w.updater->download_and_install(newest, {}), std::nullopt);
  EXPECT_EQ(w.current(), "versions/9.9.9");

  auto found = w.updater->check();
  ASSERT_TRUE(found) << found.error();
  EXPECT_TRUE(found.value().is_null()) << found.value().dump();
  EXPECT_EQ(w.updater->download_and_install(older, {}), "the update 0.8.0 is not newer than the installed 9.9.9");
  w.publish(w.package, w.sign(w.package, "9.9.9"), "9.9.9");
  EXPECT_TRUE(w.updater->check().value().is_null()) << "the installed release again";
  EXPECT_EQ(w.current(), "versions/9.9.9");
  // Two checks, one package for 9.9.9, then two more checks. The refused 0.8.0 adds no request.
  EXPECT_EQ(w.storage.asked, (std::vector<std::string>{k_feed_url, k_feed_url, k_package_url, k_feed_url, k_feed_url}))
      << "no package fetched for the older release";
}

TEST(Updater, AnUnannouncedLengthStartsWithoutOne) {
  World w;
  w.storage.answers[k_package_url].announce = false;
  ASSERT_EQ(w.updater->download_and_install(w.checked_rid(), w.recorder()), std::nullopt);
  // The data object is present but empty: an unknown length is left out and not reported as zero.
  EXPECT_EQ(w.events.front(), (Json{{"event", "Started"}, {"data", Json::object()}}));
}

TEST(Updater, NothingIsInstalledFromABadDownload) {
  struct Case {
    const char* what;
    // Changes the healthy world before the check, so each row differs from a working update in one
    // respect.
    std::function<void(World&)> arrange;
    const char* text;
  } cases[] = {
      {"a tampered package",
       [](World& w) {
         Bytes tampered = w.package;
         // Flips a single bit, while the signature still belongs to the untouched bytes.
         tampered[tampered.size() / 2] ^= 0x20;
         w.publish(tampered, w.sign(w.package));
       },
       "the package does not match its signature"},
      {"another key",
       [](World& w) {
         // The signature is valid in itself and names the right release, but its key is not the
         // one in the updater's settings.
         MinisignKeys other(temp_folder());
         w.publish(w.package, other.sign(w.package, false, "vemora 0.8.0"));
       },
       "the package is signed with another key"},
      {"a truncated download",
       [](World& w) {
         auto& answer = w.storage.answers[k_package_url];
         // The full size is kept as the announced length before the body loses 100 bytes, so the
         // shortfall can be noticed.
         answer.announced = answer.body.size();
         answer.body.resize(answer.body.size() - 100);
       },
       "the update package download was cut short"},
      // A genuine older release, offered under a newer number.
      {"a replayed release", [](World& w) { w.publish(w.package, w.sign(w.package, "0.6.0"), "9.9.9"); },
       "the package is signed as release 0.6.0, not as the announced 9.9.9"},
      {"a near miss of the version", [](World& w) { w.publish(w.package, w.sign(w.package, "0.8.0.1")); },
       "signed as release 0.8.0.1"},
      {"a signature that names no release",
       [](World& w) { w.publish(w.package, w.keys.sign(w.package, false, "timestamp:1765000000\tfile:vemora.tar.gz")); },
       "the package's signature names no release"},
      {"a package answered with an error", [](World& w) { w.storage.answers[k_package_url].status = 403; },
       "the update package download answered HTTP 403"},
      {"a package answered with no content", [](World& w) { w.storage.answers[k_package_url] = {204, {}}; },
       "the update package download answered HTTP 204"},
      {"a tampered package under a legacy signature",
       [](World& w) {
         Bytes tampered = w.package;
         tampered[tampered.size() / 3] ^= 0x01;
         w.publish(tampered, w.keys.sign(w.package, true, "vemora 0.8.0"));
       },
       "the package does not match its signature"},
      {"a plain-http package address",
       [](World& w) {
         // This feed has its url and signature at the top level, without platforms. The check
         // still accepts it, as checked_rid() expects, and the address is refused at the download.
         w.storage.answers[k_feed_url].body = bytes_of(
             Json{{"version", "0.8.0"}, {"url", "http://storage.test/p.tar.gz"}, {"signature", w.sign(w.package)}}.dump());
       },
       "only https addresses are allowed"},
  };
  for (const auto& c : cases) {
    // A new world for each row, so nothing arranged for one can affect the next.
    World w;
    c.arrange(w);
    auto failure = w.updater->download_and_install(w.checked_rid(), w.recorder());
    ASSERT_TRUE(failure) << c.what;
    EXPECT_NE(failure->find(c.text), std::string::npos) << c.what << ": " << *failure;
    // Whatever the reason for the failure, the link must still point to the old version.
    EXPECT_EQ(w.current(), "versions/0.7.0") << c.what;
  }
}

TEST(Updater, APackageOverTheLimitIsRefusedAnnouncedOrNot) {
  for (bool announce : {true, false}) {
    World w(20000);
    // Makes sure that the package really is over the limit; otherwise the refusal below would
    // prove nothing.
    ASSERT_GT(w.package.size(), 20000u);
    // An announced length can be refused before any data comes. Without one, the excess shows only
    // while the chunks arrive.
    w.storage.answers[k_package_url].announce = announce;
    auto failure = w.updater->download_and_install(w.checked_rid(), w.recorder());
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("larger than the limit"), std::string::npos) << *failure;
    EXPECT_EQ(w.current(), "versions/0.7.0");
    // Refused as soon as the length is known: no byte of progress when it was announced.
    if (announce) {
      EXPECT_TRUE(w.events.empty());
    }
  }
}

TEST(Updater, InstallsOnlyWhatWasCheckedAndDownloaded) {
  World w;
  // No check has been made yet, so no id can be known, whatever its number.
  EXPECT_EQ(w.updater->download_and_install(99, {}), "no update 99 is known: check for an update first");
  auto rid = w.checked_rid();
  EXPECT_EQ(w.updater->install(rid), "the update 0.8.0 has not been downloaded");
  ASSERT_EQ(w.updater->download(rid, {}), std::nullopt);
  // Downloading alone changes nothing in the installation; only install() moves the link.
  EXPECT_EQ(w.current(), "versions/0.7.0");
  ASSERT_EQ(w.updater->install(rid), std::nullopt);
  EXPECT_EQ(w.current(), "versions/0.8.0");

  World elsewhere(512u << 20, false);
  auto refused = elsewhere.updater->download_and_install(elsewhere.checked_rid(), {});
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("cannot update itself"), std::string::npos);
  // The refusal comes before the download, so nothing is transferred that could not be installed.
  EXPECT_EQ(elsewhere.storage.asked, std::vector<std::string>{k_feed_url}) << "no package fetched";
}
