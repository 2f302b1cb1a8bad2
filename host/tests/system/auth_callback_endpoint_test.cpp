// The sign-in endpoint as the browser meets it: `begin_external_auth` with the real loopback
// listener, the kernel's random source and a real thread; a real TCP client sends the callbacks.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "core/auth/external_auth.h"
#include "linux/loopback_callback_listener.h"
#include "linux/posix_process.h"
#include "linux/system_random.h"

using namespace vemora;
using namespace std::chrono_literals;

namespace {

// Answers are compared byte for byte with these pages, so a change to the endpoint's own pages or
// headers must be made here too.
const std::string k_success_body =
    "<!doctype html><html lang=\"ko\"><meta charset=\"utf-8\"><body style=\"font-family:-apple-system,system-ui,"
    "sans-serif;text-align:center;padding-top:96px;color:#1b3852\"><h2>로그인 완료</h2><p>이 창을 닫고 Vemora 앱으로 "
    "돌아가세요.</p></body></html>";
const std::string k_error_body =
    "<!doctype html><html><meta charset=\"utf-8\"><body style=\"font-family:sans-serif;text-align:center;"
    "padding-top:96px\"><h2>Invalid request</h2></body></html>";

std::string http_answer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
const std::string k_ok = http_answer("200 OK", k_success_body);
const std::string k_bad = http_answer("400 Bad Request", k_error_body);
const std::string k_unanswered = "";  // closed without a byte

// Keeps each URL instead of opening it, which is how a test learns the port and the nonce. Failed
// is not called, so no launch counts as failed.
class RecordingBrowser : public BrowserLauncher {
 public:
  void open(const std::string& url, Failed) override {
    std::lock_guard lock(mutex_);
    urls_.push_back(url);
  }
  std::vector<std::string> urls() {
    std::lock_guard lock(mutex_);
    return urls_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> urls_;
};

// Joins name and payload into one string, so a single comparison covers both. Events arrive on an
// attempt's thread while the test polls, hence the lock and the copy that events() returns.
class RecordingEvents : public EventSink {
 public:
  void emit(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(name) + " " + payload.dump());
    changed_.notify_all();
  }
  std::vector<std::string> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

int connect_to(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the endpoint sends until it closes; "<no close>" when it keeps the connection open.
std::string read_to_end(int fd, std::chrono::milliseconds limit = 5000ms) {
  std::string got;
  // One deadline covers the whole read, so a peer that trickles bytes cannot extend it.
  auto until = std::chrono::steady_clock::now() + limit;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd in{fd, POLLIN, 0};
    // Running out of time counts as a connection still open; the marker follows whatever had
    // arrived by then.
    if (left.count() <= 0 || ::poll(&in, 1, static_cast<int>(left.count())) <= 0) return got + "<no close>";
    char chunk[1024];
    ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // Zero is an orderly close and a negative value an error such as a reset. Both count as
    // closed, so a reset before the first byte equals k_unanswered.
    if (n <= 0) return got;
    got.append(chunk, static_cast<std::size_t>(n));
  }
}

// Uses a new connection for one request and returns the raw answer. With then_close_sending the
// endpoint sees the end of input after the bytes, while this side can still read.
std::string send_request(std::uint16_t port, const std::string& bytes, bool then_close_sending = false) {
  int fd = connect_to(port);
  if (fd < 0) return "<refused>";
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (then_close_sending) ::shutdown(fd, SHUT_WR);
  std::string got = read_to_end(fd);
  ::close(fd);
  return got;
}

bool refuses(std::uint16_t port) {
  int fd = connect_to(port);
  if (fd >= 0) ::close(fd);
  return fd < 0;
}

std::size_t thread_count() {
  std::size_t n = 0;
  DIR* dir = ::opendir("/proc/self/task");
  while (dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++n;
  ::closedir(dir);
  return n;
}

// Polls every 10 ms, because the endpoint works on its own threads. The condition is tested before
// the clock, so one that already holds passes even when the time is up.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The connections to 127.0.0.1:port that this process has accepted: a connection still waiting
// in the backlog has no socket of ours yet (its inode is 0).
std::size_t accepted_connections(std::uint16_t port) {
  std::set<std::string> ours;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // Another thread may close a descriptor between the listing and this read; with the error_code
    // form it is skipped instead of throwing.
    auto target = std::filesystem::read_symlink(entry.path(), error).string();
    // The prefix has 8 characters and the closing bracket is one more, hence size - 9:
    // "socket:[12345]" gives "12345".
    if (!error && target.starts_with("socket:[")) ours.insert(target.substr(8, target.size() - 9));
  }
  char local[32];
  std::snprintf(local, sizeof local, "0100007F:%04X", port);
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  std::size_t n = 0;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local_address, remote_address, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local_address >> remote_address >> state >> queues >> timer >> retransmits >> uid >> timeout >>
        inode;
    // State 01 is an established connection. The test's client ends belong to this process too,
    // but they have the endpoint's port as remote address, so matching the local address counts
    // just the accepted ends.
    if (local_address == local && state == "01" && ours.contains(inode)) ++n;
  }
  return n;
}

struct Attempt {
  std::uint16_t port = 0;
  std::string nonce;
};

class SignInEndpoint : public ::testing::Test {
 protected:
  void bind(ExternalAuthLimits limits = {}) {
    bind_external_auth(bodies_, {listeners_, random_, browser_, threads_, events_}, limits);
  }

  Attempt begin(const std::string& base = "https://example.test") {
    // Binds the default limits unless the test has bound its own first.
    if (!bodies_.begin_external_auth) bind();
    Reply reply = bodies_.begin_external_auth(base);
    EXPECT_TRUE(reply.ok) << reply.error_message();
    auto urls = browser_.urls();
    std::smatch m;
    // The nonce is 16 lowercase hexadecimal digits. The upper-case HTTP is matched as such because
    // the base must reach the browser as it was given.
    static const std::regex k_url(R"(^(?:https|HTTP)://example\.test/desktop-auth\?port=([0-9]+)&nonce=([0-9a-f]{16})$)");
    if (urls.empty() || !std::regex_match(urls.back(), m, k_url)) {
      ADD_FAILURE() << "opened: " << (urls.empty() ? "nothing" : urls.back());
      return {};
    }
    return {static_cast<std::uint16_t>(std::stoi(m[1])), m[2]};
  }

  // Nothing joins an attempt's detached thread, so a test has to wait for its event or its closed
  // port before these members are destroyed.
  CommandBodies bodies_;
  LoopbackCallbackListeners listeners_;
  SystemRandom random_;
  RecordingBrowser browser_;
  DetachedThreadStarter threads_;
  RecordingEvents events_;
};

// Fills in the nonce, which is known only once the attempt runs. It consists of hexadecimal
// digits, so a replacement cannot create a new {N} and the loop ends.
std::string with_nonce(std::string line, const std::string& nonce) {
  for (auto at = line.find("{N}"); at != std::string::npos; at = line.find("{N}")) line.replace(at, 3, nonce);
  return line;
}

struct Exchange {
  std::string request;
  // Refers to one of the namespace-level answers, which outlive the cases; a temporary string here
  // would dangle.
  const std::string& answer;
  bool then_close_sending = false;
};

struct EdgeCase {
  const char* name;
  std::vector<Exchange> exchanges;  // the last one is the valid callback
  std::string event;
};

}  // namespace

// Runs each case against an attempt of its own. A refused request must leave the attempt waiting
// for the next one, and only the valid callback may emit an event, with an empty refresh when none
// was sent.
TEST_F(SignInEndpoint, AnswersEachRequestLineAndEmitsTheFirstValidCallback) {
  // Begins with a space because it is joined directly to the request target.
  const std::string headers = " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: test\r\n\r\n";
  // Two kinds of refusal appear here: a readable line that does not qualify gets the 400 page,
  // while one that is not UTF-8 or is too long (over 9000 bytes) is closed without an answer. In
  // the decoding case a%2Bb+c becomes "a+b c": the escaped plus stays a plus, the bare one becomes
  // a space, and %zz is kept as written. %E4%B8 lacks the third byte of its character.
  const std::vector<EdgeCase> cases = {
      {"GET with nonce and access", {{"GET /cb?nonce={N}&access=A" + headers, k_ok}},
       R"(auth-callback {"access":"A","refresh":""})"},
      {"empty access is refused, the next valid request accepted",
       {{"GET /cb?nonce={N}&access=" + headers, k_bad}, {"GET /cb?nonce={N}&access=A" + headers, k_ok}},
       R"(auth-callback {"access":"A","refresh":""})"},
      {"POST and another path", {{"POST /other/path?nonce={N}&access=A&refresh=R" + headers, k_ok}},
       R"(auth-callback {"access":"A","refresh":"R"})"},
      {"only the first nonce counts",
       {{"GET /?nonce=0000000000000000&nonce={N}&access=A" + headers, k_bad},
        {"GET /?nonce={N}&nonce=0000000000000000&access=B" + headers, k_ok}},
       R"(auth-callback {"access":"B","refresh":""})"},
      {"\"Nonce\" is not \"nonce\"",
       {{"GET /?Nonce={N}&access=A" + headers, k_bad}, {"GET /?nonce={N}&access=A" + headers, k_ok}},
       R"(auth-callback {"access":"A","refresh":""})"},
      {"plus, percent and a bad escape", {{"GET /?nonce={N}&access=a%2Bb+c&refresh=%zz" + headers, k_ok}},
       R"(auth-callback {"access":"a+b c","refresh":"%zz"})"},
      {"a trailing %4 stays, an incomplete sequence is one U+FFFD",
       {{"GET /?nonce={N}&access=x%4&refresh=%E4%B8" + headers, k_ok}},
       "auth-callback {\"access\":\"x%4\",\"refresh\":\"\xEF\xBF\xBD\"}"},
      {"a second question mark ends the query", {{"GET /?nonce={N}&access=a?x=1" + headers, k_ok}},
       R"(auth-callback {"access":"a","refresh":""})"},
      {"a valid line without line feed, then the sender closes",
       {{"GET /?nonce={N}&access=A HTTP/1.1", k_ok, true}}, R"(auth-callback {"access":"A","refresh":""})"},
      {"wrong nonce, no target, non-UTF-8 and oversized lines",
       {{"GET /?nonce=0123456789abcdef&access=A" + headers, k_bad},
        {"GET\r\n", k_bad},
        {"GET /?nonce={N}&access=\xff" + headers, k_unanswered},
        {"GET /?nonce={N}&access=" + std::string(9000, 'a') + headers, k_unanswered},
        {"GET /?nonce={N}&access=A" + headers, k_ok}},
       R"(auth-callback {"access":"A","refresh":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingEvents events;
    CommandBodies bodies;
    bind_external_auth(bodies, {listeners_, random_, browser_, threads_, events});
    ASSERT_TRUE(bodies.begin_external_auth("https://example.test").ok);
    std::smatch m;
    // The match results point into this string, so it needs a name and must outlive m.
    std::string url = browser_.urls().back();
    ASSERT_TRUE(std::regex_match(url, m, std::regex(R"(.*port=([0-9]+)&nonce=([0-9a-f]{16}))")));
    auto port = static_cast<std::uint16_t>(std::stoi(m[1]));
    std::string nonce = m[2];
    for (const auto& step : c.exchanges) {
      EXPECT_EQ(send_request(port, with_nonce(step.request, nonce), step.then_close_sending), step.answer)
          << with_nonce(step.request, nonce).substr(0, 80);
    }
    EXPECT_TRUE(eventually([&] { return !events.events().empty(); }));
    EXPECT_EQ(events.events(), std::vector<std::string>{c.event});
    EXPECT_TRUE(eventually([&] { return refuses(port); })) << "the listener stays open after the callback";
  }
}

// The attempts run side by side with a port and a nonce each, and each port refuses the other's
// nonce. The later one finishes first, and its end must leave the earlier one listening.
TEST_F(SignInEndpoint, TwoAttemptsWaitForTheirOwnNonceAndEitherSignsIn) {
  Attempt first = begin(), second = begin();
  ASSERT_NE(first.port, second.port);
  ASSERT_NE(first.nonce, second.nonce);
  EXPECT_EQ(send_request(second.port, "GET /?nonce=" + first.nonce + "&access=A HTTP/1.1\r\n"), k_bad);
  EXPECT_EQ(send_request(second.port, "GET /?nonce=" + second.nonce + "&access=S HTTP/1.1\r\n"), k_ok);
  EXPECT_TRUE(eventually([&] { return refuses(second.port); }));
  EXPECT_EQ(send_request(first.port, "GET /?nonce=" + second.nonce + "&access=A HTTP/1.1\r\n"), k_bad);
  EXPECT_EQ(send_request(first.port, "GET /?nonce=" + first.nonce + "&access=F&refresh=G HTTP/1.1\r\n"), k_ok);
  EXPECT_TRUE(eventually([&] { return events_.events().size() == 2; }));
  EXPECT_EQ(events_.events(), (std::vector<std::string>{R"(auth-callback {"access":"S","refresh":""})",
                                                         R"(auth-callback {"access":"F","refresh":"G"})"}))
      << "order of the two callbacks";
}

TEST_F(SignInEndpoint, RefusesABaseThatIsNotAWebAddressAndOpensNothing) {
  bind();
  for (std::string base : {"file:///tmp", "javascript:alert(1)", "example.test", ""}) {
    Reply reply = bodies_.begin_external_auth(base);
    EXPECT_FALSE(reply.ok) << base;
    EXPECT_EQ(reply.error_message(), "baseUrl must be an absolute http or https URL");
  }
  EXPECT_TRUE(browser_.urls().empty());
  Attempt upper_case_scheme = begin("HTTP://example.test");
  // One URL in all: the four refused bases opened none.
  EXPECT_EQ(browser_.urls().size(), 1u);
  EXPECT_EQ(send_request(upper_case_scheme.port, "GET /?nonce=" + upper_case_scheme.nonce + "&access=A HTTP/1.1\r\n"), k_ok);
  // The answer goes out before the event: wait for it, the attempt's thread still uses the sink.
  EXPECT_TRUE(eventually([&] { return events_.events().size() == 1; }));
}

TEST_F(SignInEndpoint, SlowAndBrokenSendersNeitherDelayTheCallbackNorLeaveAThreadBehind) {
  std::size_t threads_before = thread_count();
  Attempt attempt = begin();
  // 200 connections that send one byte a second, never a whole line.
  std::vector<int> slow;
  for (int i = 0; i < 200; ++i) slow.push_back(connect_to(attempt.port));
  std::atomic<bool> stop{false};
  std::thread dribble([&] {
    for (int second = 0; !stop; ++second) {
      // Once the endpoint closes these connections, a plain send would raise SIGPIPE and end the
      // test process; the flag turns that into an error, which is ignored here.
      for (int fd : slow) ::send(fd, "G", 1, MSG_NOSIGNAL);
      // Sleeps a second in steps of 10 ms, so that the thread notices stop soon and join does not
      // wait out the second.
      for (int i = 0; i < 100 && !stop; ++i) std::this_thread::sleep_for(10ms);
    }
  });
  // Early closes and an oversized line meanwhile.
  for (int i = 0; i < 20; ++i) ::close(connect_to(attempt.port));
  EXPECT_EQ(send_request(attempt.port, std::string(20000, 'x')), k_unanswered);
  // Here the line ends with the sender's close rather than a line feed. It is still judged, and
  // with the right nonce but no access it gets the 400 page.
  EXPECT_EQ(send_request(attempt.port, "GET /?nonce=" + attempt.nonce, true), k_bad);
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(send_request(attempt.port, "GET /?nonce=" + attempt.nonce + "&access=A HTTP/1.1\r\n\r\n"), k_ok);
  stop = true;
  // Joined before the descriptors are closed below: a closed number can be reused, and the bytes
  // would go to another socket.
  dribble.join();
  EXPECT_TRUE(eventually([&] { return !events_.events().empty(); }));
  EXPECT_EQ(events_.events(), std::vector<std::string>{R"(auth-callback {"access":"A","refresh":""})"});
  // The slow connections were closed with the listener, unanswered.
  for (int fd : slow) {
    EXPECT_EQ(read_to_end(fd, 2000ms), k_unanswered);
    ::close(fd);
  }
  EXPECT_TRUE(refuses(attempt.port));
  // At most the earlier number, not exactly it: a thread of an earlier test may have ended in the
  // meantime.
  EXPECT_TRUE(eventually([&] { return thread_count() <= threads_before; })) << thread_count() << " threads";
}

TEST_F(SignInEndpoint, ClosesASilentConnectionAtItsDeadlineAndEndsAnAttemptAtItsLifetime) {
  ExternalAuthLimits limits;
  // Both limits are short enough to pass within the test: 300 ms for a silent connection, 1.5 s
  // for the whole attempt.
  limits.listener.connection_deadline = 300ms;
  limits.attempt_lifetime = 1500ms;
  bind(limits);
  std::size_t threads_before = thread_count();
  Attempt attempt = begin();
  int silent = connect_to(attempt.port);
  ASSERT_GE(silent, 0);
  EXPECT_EQ(read_to_end(silent, 3000ms), k_unanswered);
  ::close(silent);
  EXPECT_TRUE(eventually([&] { return refuses(attempt.port); })) << "the attempt outlived its lifetime";
  EXPECT_TRUE(eventually([&] { return thread_count() <= threads_before; }));
  // An attempt that runs out of time ends silently, without an event.
  EXPECT_TRUE(events_.events().empty());
}

namespace {

// Counts user and system time of all threads in the process, so the test's thread can measure the
// endpoint's.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

TEST_F(SignInEndpoint, RestsWhileOutOfDescriptorsAndServesTheCallbackOnceThereAreSome) {
  Attempt attempt = begin();
  // Client sockets made first: connecting needs no new descriptor, accepting does.
  std::vector<int> clients;
  for (int i = 0; i < 4; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old_limit), 0);
  int highest = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    highest = std::max(highest, std::stoi(entry.path().filename().string()));
  rlimit low = old_limit;
  // The limit bounds descriptor numbers, not how many are open, so it is set from the highest one
  // in use: with 20 as the highest, the limit is 36 and 35 is the last number available.
  low.rlim_cur = static_cast<rlim_t>(highest + 16);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> filler;
  // Opens until it fails, which also fills gaps among the lower numbers, so accept has none left.
  // The EMFILE check confirms that the process limit stopped it.
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(attempt.port);
  // The kernel completes these connections in the listen backlog, so connect succeeds although the
  // endpoint cannot accept them yet.
  for (int fd : clients) ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  // The pending connections stay ready while no descriptor is left; the endpoint must not spin on them.
  double cpu_before = cpu_seconds();
  auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1500ms);
  double cpu = cpu_seconds() - cpu_before;
  // A sleep can last longer than asked on a busy machine, so the bound is a tenth of the time
  // measured: 0.15 s for 1.5 s.
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
  for (int fd : filler) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &old_limit);
  // Resting, it uses next to nothing; a spinning one takes far more, even on a crowded machine
  // (a third of a processor, measured under a load of four tasks a core).
  EXPECT_LT(cpu, wall / 10) << "the endpoint kept a processor busy while out of descriptors";

  std::string line = "GET /?nonce=" + attempt.nonce + "&access=A HTTP/1.1\r\n";
  ::send(clients[0], line.data(), line.size(), MSG_NOSIGNAL);
  EXPECT_EQ(read_to_end(clients[0], 10000ms), k_ok);
  for (int fd : clients) ::close(fd);
  EXPECT_TRUE(eventually([&] { return events_.events().size() == 1; }));
}

TEST(SignInEndpoints, AllAttemptsTogetherHoldABoundedNumberOfConnections) {
  // Eight is the bound for all attempts on these listeners together, not for each; the counts
  // below follow from it.
  LoopbackCallbackListeners listeners(8);
  SystemRandom random;
  RecordingBrowser browser;
  DetachedThreadStarter threads;
  RecordingEvents events;
  CommandBodies bodies;
  bind_external_auth(bodies, {listeners, random, browser, threads, events});
  auto attempt = [&] {
    EXPECT_TRUE(bodies.begin_external_auth("https://example.test").ok);
    std::smatch m;
    std::string url = browser.urls().back();
    EXPECT_TRUE(std::regex_match(url, m, std::regex(R"(.*port=([0-9]+)&nonce=([0-9a-f]{16}))")));
    return Attempt{static_cast<std::uint16_t>(std::stoi(m[1])), m[2]};
  };
  Attempt first = attempt(), second = attempt();

  // The first attempt holds all that all attempts may hold: idle connections, kept.
  std::vector<int> idle;
  for (int i = 0; i < 8; ++i) idle.push_back(connect_to(first.port));
  // connect returns before the endpoint has accepted, so the test waits until all eight places are
  // really taken. Otherwise the second attempt's callback might find one free and push nobody out.
  ASSERT_TRUE(eventually([&] { return accepted_connections(first.port) == 8; }))
      << accepted_connections(first.port) << " connections taken in";
  // Beyond the bound, the second attempt's callback takes the place of the oldest idle
  // connection, whichever attempt holds it: an older attempt's crowd cannot lock it out.
  EXPECT_EQ(send_request(second.port, "GET /?nonce=" + second.nonce + "&access=S HTTP/1.1\r\n"), k_ok);
  EXPECT_EQ(read_to_end(idle[0]), k_unanswered) << "the oldest idle connection kept its place";
  // That a connection stays open can only be shown by waiting: seven times 200 ms, about 1.4 s.
  for (std::size_t i = 1; i < idle.size(); ++i)
    EXPECT_EQ(read_to_end(idle[i], 200ms), "<no close>") << "a newer idle connection was closed";
  // The place the second gave back with its end is free; beyond it, the oldest idle one makes
  // room again.
  EXPECT_TRUE(eventually([&] { return refuses(second.port); }));
  // Seven idle connections are left, so the first new one takes the eighth place and the second
  // pushes out idle[1], now the oldest.
  for (int i = 0; i < 2; ++i) idle.push_back(connect_to(first.port));
  EXPECT_EQ(read_to_end(idle[1]), k_unanswered) << "all attempts together held more than their bound";
  EXPECT_TRUE(eventually([&] { return accepted_connections(first.port) == 8; }));
  EXPECT_EQ(send_request(first.port, "GET /?nonce=" + first.nonce + "&access=F HTTP/1.1\r\n"), k_ok);
  for (int fd : idle) ::close(fd);
  // Both events must be in before the local objects go, because the attempts' detached threads use
  // them.
  EXPECT_TRUE(eventually([&] { return events.events().size() == 2; }));
}
