/*
 * Checks the life of a page's download, from its suggested name to its end, with fakes for the
 * disk, the Downloads folder, the alerts and the log. A URL's origin decides whether the download
 * is taken at all, the suggested name is cleaned, and place_download claims the first free variant
 * of it as a file. The folder and file name it returns are what finish_download later needs to log
 * the save or to clear away a failed one. One FakeWavFiles stands behind two of the ports, so
 * claims, partial files and removals all show in one list of paths.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/downloads/download_names.h"
#include "core/downloads/page_downloads.h"
#include "core/text/utf8.h"
#include "tests/fakes/fake_wav_files.h"
#include "tests/fakes/recording_alerts.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;

namespace {

// Has no trailing slash, so the cases below can test what follows the host: a slash ends it, while
// ".evil.example" makes it another host.
constexpr const char* k_origin = "vemora-app://localhost";

// Both kinds of slash separate components, and the fallback is judged on what remains: "a/.."
// leaves "..", which becomes "download" just as an empty rest does. Replacement goes by character:
// the two bytes of U+0085 give one underscore, while two invalid bytes give two U+FFFD of three
// bytes each.
TEST(SafeDownloadName, KeepsTheLastComponentAndReplacesControlCharacters) {
  struct Case {
    // The case with a NUL passes its length of 7, because a plain literal would end at the NUL and
    // never test the replacement.
    std::string suggested, expected;
  } cases[] = {
      {"users_export_2026-12-16T13-20-05.csv", "users_export_2026-12-16T13-20-05.csv"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\evil.exe", "evil.exe"},
      {"dir/sub\\mixed/name.txt", "name.txt"},
      {std::string("a\0b.csv", 7), "a_b.csv"},
      {"line\nbreak\r\ttab.csv", "line_break__tab.csv"},
      {"del\x7f.csv", "del_.csv"},
      {"c1\xc2\x85.csv", "c1_.csv"},               // U+0085, a C1 line break
      {"bad\xff\xfeutf8.csv", "bad\xef\xbf\xbd\xef\xbf\xbdutf8.csv"},
      {"  padded.csv  ", "padded.csv"},
      {"사용자 목록.csv", "사용자 목록.csv"},
      {"", "download"},
      {"   ", "download"},
      {".", "download"},
      {"..", "download"},
      {"folder/", "download"},
      {"a/..", "download"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.expected) << c.suggested;
}

// The limit counts bytes, not characters. The 304 bytes of input leave 251 for the stem beside the
// 4 of ".csv"; 251 / 3 * 3 is 249, so 83 whole characters stay and the name has 253 bytes.
TEST(SafeDownloadName, LongNamesAreCutOnACharacterBoundaryKeepingTheExtension) {
  std::string korean;
  for (int i = 0; i < 100; ++i) korean += "가";  // 3 bytes each
  auto name = safe_download_name(korean + ".csv");
  EXPECT_LE(name.size(), k_max_file_name_bytes);
  EXPECT_EQ(name, korean.substr(0, 251 / 3 * 3) + ".csv");
  // Adding " (12)" to those 253 bytes would give 258, so numbering has to shorten the stem again
  // by itself, and again between characters.
  auto numbered = numbered_download_name(name, 12);
  EXPECT_LE(numbered.size(), k_max_file_name_bytes);
  // The number and the extension together are 9 bytes: 5 for " (12)" and 4 for ".csv". Both must
  // survive the cut.
  EXPECT_EQ(numbered.substr(numbered.size() - 9), " (12).csv");
  EXPECT_TRUE(is_valid_utf8(numbered)) << "a character was cut in half";
}

// Number 0 returns the name unchanged. Otherwise the number goes before the last dot, so
// "archive.tar.gz" becomes "archive.tar (1).gz". A leading dot, a final dot and a tail of 40
// characters do not count as starting an extension, and the number then goes at the end.
TEST(NumberedDownloadName, GoesBeforeTheExtension) {
  struct Case {
    std::string name;
    unsigned n;
    std::string expected;
  } cases[] = {
      {"a.csv", 0, "a.csv"},
      {"a.csv", 1, "a (1).csv"},
      {"a.csv", 2, "a (2).csv"},
      {"archive.tar.gz", 1, "archive.tar (1).gz"},
      {"README", 3, "README (3)"},
      {".hidden", 1, ".hidden (1)"},
      {"ends.", 1, "ends. (1)"},
      {"a." + std::string(40, 'x'), 1, "a." + std::string(40, 'x') + " (1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_download_name(c.name, c.n), c.expected) << c.name << " " << c.n;
}

// The origin is compared as a whole and without regard to case, after an optional "blob:". Finding
// its text somewhere in the URL or at its start is not enough, and a user part before the host
// makes it a different origin.
TEST(IsAppDownload, OnlyThePagesOwnOrigin) {
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      {"blob:vemora-app://localhost/5b1c1f0e-8d7a-4c55-9a39-1d2b3c4d5e6f", true},
      {"BLOB:VEMORA-APP://LOCALHOST/5b1c", true},
      {"vemora-app://localhost/report.csv", true},
      {"blob:https://evil.example/5b1c", false},
      {"https://evil.example/vemora-app://localhost/", false},
      {"vemora-app://localhost.evil.example/x", false},
      {"vemora-app://user@localhost/x", false},
      {"blob:null/5b1c", false},
      {"data:text/csv;base64,QQ==", false},
      {"blob:", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_download(c.url, k_origin), c.allowed) << c.url;
}

// Members are built in the order declared, so ports stays last, after the fakes it is made from.
struct PlaceFixture {
  FakeWavFiles files;
  FakeDownloadsFolder folder{std::string("/home/u/Downloads")};
  RecordingAlerts alerts;
  RecordingLog log;
  DownloadPorts ports{folder, files, files, alerts, log};
  std::optional<DownloadTarget> place(const std::string& url, const std::string& name) {
    return place_download(url, name, k_origin, ports);
  }
};

// The search takes the lowest free number, not the one after the highest: with "users.csv" and
// "users (2).csv" taken, the result is "users (1).csv". The name is cleaned before the search, so
// "../../etc/passwd" competes with "passwd" in the Downloads folder.
TEST(PlaceDownload, ClaimsTheFirstFreeNumberedNameInTheDownloadsFolder) {
  struct Case {
    std::vector<std::string> taken;
    std::string suggested, expected;
  } cases[] = {
      {{}, "users.csv", "users.csv"},
      {{"users.csv"}, "users.csv", "users (1).csv"},
      {{"users.csv", "users (1).csv"}, "users.csv", "users (2).csv"},
      {{"users.csv", "users (2).csv"}, "users.csv", "users (1).csv"},
      {{"users (1).csv"}, "users.csv", "users.csv"},
      {{"passwd"}, "../../etc/passwd", "passwd (1)"},
      // A partial file of that name is someone else's: it must not pass for this download's.
      {{"users.csv.download"}, "users.csv", "users (1).csv"},
  };
  for (const auto& c : cases) {
    // A new fixture for each case, so that no claim or log line carries over into the next.
    PlaceFixture f;
    for (const auto& t : c.taken) f.files.put("/home/u/Downloads/" + t);
    auto target = f.place("blob:vemora-app://localhost/1", c.suggested);
    // Must stop the test here, since the checks below dereference the target.
    ASSERT_TRUE(target) << c.suggested;
    EXPECT_EQ(target->folder, "/home/u/Downloads");
    EXPECT_EQ(target->file_name, c.expected);
    EXPECT_TRUE(f.files.exists("/home/u/Downloads/" + c.expected)) << "the name must be claimed before it is handed out";
    // Exactly one path more than before: names tried and found taken leave nothing behind.
    EXPECT_EQ(f.files.paths().size(), c.taken.size() + 1) << "one claim per download";
    EXPECT_TRUE(f.log.lines().empty());
    EXPECT_TRUE(f.alerts.shown.empty());
  }
}

// The first download has neither been written nor finished when the second asks. Its claim alone
// makes the name taken, so two downloads running at once cannot share a file.
TEST(PlaceDownload, TwoDownloadsOfOneNameGetTwoFiles) {
  PlaceFixture f;
  auto first = f.place("blob:vemora-app://localhost/1", "users.csv");
  auto second = f.place("blob:vemora-app://localhost/2", "users.csv");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->file_name, "users.csv");
  EXPECT_EQ(second->file_name, "users (1).csv");
}

// A foreign origin is only logged, so another site cannot raise alerts; a failure of the app's own
// download is logged and shown. The log names just the origin of a refused URL, without its path
// or data.
TEST(PlaceDownload, RefusesWithOneLogLineAndNoFileAndTellsTheUserOfOurOwn) {
  struct Case {
    std::string url;
    std::optional<std::string> folder;
    // Only the plain name fails to be created, so "/dl/users (1).csv" would have worked. The empty
    // folder afterwards shows that an error other than a taken name ends the search.
    std::set<std::string> fail_create;
    std::string line;
    std::vector<std::string> shown;
  } cases[] = {
      {"blob:https://evil.example/1", "/dl", {}, "[download] refused a download of origin https://evil.example", {}},
      {"data:text/plain,x", "/dl", {}, "[download] refused a download of origin (none)", {}},
      {"blob:vemora-app://localhost/1", std::nullopt, {}, "[download] cannot save: no Downloads folder",
       {"Download failed: users.csv could not be saved: no Downloads folder"}},
      {"blob:vemora-app://localhost/1", "/dl", {"/dl/users.csv"}, "[download] cannot save users.csv: Permission denied",
       {"Download failed: users.csv could not be saved in /dl: Permission denied"}},
  };
  for (const auto& c : cases) {
    FakeWavFiles files;
    files.fail_create = c.fail_create;
    FakeDownloadsFolder folder(c.folder);
    RecordingAlerts alerts;
    RecordingLog log;
    DownloadPorts ports{folder, files, files, alerts, log};
    EXPECT_FALSE(place_download(c.url, "users.csv", k_origin, ports)) << c.url;
    EXPECT_TRUE(files.paths().empty()) << c.url;
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(alerts.shown, c.shown) << c.url;
  }
}

TEST(PlaceDownload, GivesUpWhenEveryNumberIsTaken) {
  PlaceFixture f;
  f.files.put("/home/u/Downloads/a.csv");
  // Starts at 1, as number 0 is the plain name put above. With it, 1000 names are taken and the
  // search has to end in a refusal.
  for (unsigned n = 1; n <= 999; ++n) f.files.put("/home/u/Downloads/" + numbered_download_name("a.csv", n));
  EXPECT_FALSE(f.place("blob:vemora-app://localhost/1", "a.csv"));
  EXPECT_EQ(f.log.lines(), std::vector<std::string>{"[download] cannot save a.csv: every numbered name is taken"});
  EXPECT_EQ(f.alerts.shown,
            std::vector<std::string>{"Download failed: a.csv could not be saved in /home/u/Downloads: every numbered name is taken"});
}

// The folder after a download of users.csv ended: the engine's partial file and the claim.
TEST(FinishDownload, AFailureTellsTheUserAndLeavesNoPartOfTheFile) {
  const std::vector<std::uint8_t> part(4096, 'x');
  struct Case {
    const char* name;
    // Empty means the download succeeded; otherwise this is the reason, which goes unchanged into
    // both the log line and the alert.
    std::optional<std::string> failure;
    std::function<void(FakeWavFiles&)> folder;
    std::vector<std::string> left;
    std::vector<std::string> lines, shown;
  } cases[] = {
      {"saved", std::nullopt, [&](FakeWavFiles& f) { f.put("/dl/users.csv", part); }, {"/dl/users.csv"},
       {"[download] saved users.csv"}, {}},
      {"no room after a part was written", "Insufficient space on the target drive",
       [&](FakeWavFiles& f) {
         f.put("/dl/users.csv");
         f.put("/dl/users.csv.download", part);
       },
       {},
       {"[download] users.csv failed: Insufficient space on the target drive"},
       {"Download failed: users.csv could not be saved in /dl: Insufficient space on the target drive"}},
      {"failed before anything was written", "Insufficient space on the target drive",
       [](FakeWavFiles& f) { f.put("/dl/users.csv"); },
       {},
       {"[download] users.csv failed: Insufficient space on the target drive"},
       {"Download failed: users.csv could not be saved in /dl: Insufficient space on the target drive"}},
      {"a claim that holds data and a link are not ours", "File access denied",
       [&](FakeWavFiles& f) {
         // Both entries stay, yet no "cannot remove" line is expected: leaving them is a decision,
         // not a failed removal.
         f.put("/dl/users.csv", part);
         f.put_link("/dl/users.csv.download");
       },
       {"/dl/users.csv", "/dl/users.csv.download"},
       {"[download] users.csv failed: File access denied"},
       {"Download failed: users.csv could not be saved in /dl: File access denied"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWavFiles files;
    c.folder(files);
    FakeDownloadsFolder folder(std::string("/dl"));
    RecordingAlerts alerts;
    RecordingLog log;
    DownloadPorts ports{folder, files, files, alerts, log};
    // The same pair of folder and file name that place_download hands out; the partial file's path
    // is derived from it by adding ".download".
    finish_download({"/dl", "users.csv"}, c.failure, ports);
    EXPECT_EQ(files.paths(), c.left);
    EXPECT_EQ(log.lines(), c.lines);
    EXPECT_EQ(alerts.shown, c.shown);
  }
}

// A failed removal does not stop the cleanup: the empty claim still goes and only the partial file
// stays.
TEST(FinishDownload, APartialFileThatCannotBeRemovedIsLogged) {
  FakeWavFiles files;
  files.put("/dl/users.csv");
  files.put("/dl/users.csv.download", {1, 2, 3});
  files.fail_remove = {"/dl/users.csv.download"};
  FakeDownloadsFolder folder(std::string("/dl"));
  RecordingAlerts alerts;
  RecordingLog log;
  DownloadPorts ports{folder, files, files, alerts, log};
  finish_download({"/dl", "users.csv"}, std::string("Insufficient space on the target drive"), ports);
  // The cause of the failure is logged before the trouble with the cleanup.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"[download] users.csv failed: Insufficient space on the target drive",
                                                   "[download] cannot remove /dl/users.csv.download: Permission denied"}));
  // The user hears of the failed download only; the file left over is a matter for the log.
  EXPECT_EQ(alerts.shown.size(), 1u);
  EXPECT_EQ(files.paths(), std::vector<std::string>{"/dl/users.csv.download"});
}

}  // namespace
