/*
 * Tests how several starts of one program end up as a single running instance: one takes the lock
 * and listens on a Unix socket, and the others hand their arguments over to it. The folder test
 * covers where this may take place when no runtime directory is set. The listener tests set real
 * instances against slow, silent, flooding or departing partners, some of them played by a bare
 * lock and socket. Second starts run on detached threads with a time bound, so a hang becomes a
 * failed check. An instance must acquire before it listens, and its messages arrive on another
 * thread, so they are collected under a mutex.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "core/startup/single_instance_message.h"
#include "linux/single_instance.h"

using namespace vemora;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Shared by all the starts, so within one runtime folder they compete for the same lock and
// socket.
const std::string k_id = "com.example.single-instance-test";

struct Folder {
  fs::path path;
  Folder() {
    char tmpl[] = "/tmp/vemora-si-test.XXXXXX";
    path = mkdtemp(tmpl);
  }
  // Planted links are removed as links; remove_all does not follow them.
  ~Folder() { fs::remove_all(path); }
};

// Messages the first instance received, waited for with a bound.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::string> messages;
  SingleInstance::OnMessage sink() {
    return [this](const std::string& m) {
      std::lock_guard lock(mutex);
      messages.push_back(m);
      arrived.notify_all();
    };
  }
  bool wait_for_one() { return wait_for(1); }
  bool wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    // The count is tested under the lock before any sleep, so a message that came earlier is not
    // missed. The result is false after 10 seconds without enough messages.
    return arrived.wait_for(lock, 10s, [this, count] { return messages.size() >= count; });
  }
};

int connect_to(const fs::path& socket_path, bool nonblocking = false) {
  // On a full backlog a blocking connect would wait, while a nonblocking one fails at once. The
  // test that fills the backlog depends on that.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The struct is zeroed and one byte is left over, so the path stays terminated; a longer path
  // would be cut.
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof(addr.sun_path) - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A second start's acquire, run on its own thread.
struct Started {
  SingleInstance::Outcome outcome;
  std::string error;
};

// Nothing when the start did not end in time.
std::optional<Started> acquire_bounded(const std::string& hand_over) {
  // The detached thread may still be running after the caller gave up, so it shares ownership of
  // the promise and keeps its own copy of the message.
  auto result = std::make_shared<std::promise<Started>>();
  auto done = result->get_future();
  std::thread([result, hand_over] {
    SingleInstance second(k_id);
    auto outcome = second.acquire(hand_over);
    result->set_value({outcome, second.error()});
  }).detach();
  // Beyond the second start's own bound for a holder that does not answer.
  if (done.wait_for(30s) != std::future_status::ready) return std::nullopt;
  return done.get();
}

}  // namespace

TEST(SingleInstanceFolder, WithoutARuntimeDirectoryTheFallbackMustBeOurOwnPrivateFolder) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> prepare;
    bool usable;
  };
  const Case cases[] = {
      {"made by us", [](const fs::path&) {}, true},
      {"already ours, 0700", [](const fs::path& d) { mkdir(d.c_str(), 0700); }, true},
      {"open to everyone", [](const fs::path& d) { mkdir(d.c_str(), 0700); chmod(d.c_str(), 0777); }, false},
      {"group may enter", [](const fs::path& d) { mkdir(d.c_str(), 0700); chmod(d.c_str(), 0750); }, false},
      {"a link to our private folder",
       [](const fs::path& d) {
         // The target is private and ours, so the link itself is the only ground for refusing the
         // folder.
         fs::path real = d.string() + "-real";
         mkdir(real.c_str(), 0700);
         symlink(real.c_str(), d.c_str());
       },
       false},
      {"a file", [](const fs::path& d) { close(open(d.c_str(), O_CREAT | O_WRONLY, 0700)); }, false},
      {"another user's",
       [](const fs::path& d) {
         mkdir(d.c_str(), 0700);
         // Only root can give a folder away. For any other user the folder stays our own with mode
         // 0700, and the row then expects it to be usable.
         if (getuid() == 0) chown(d.c_str(), 65534, 65534);
       },
       getuid() != 0},
  };
  // Without this variable the folder is looked for under TMPDIR with the user id in its name, such
  // as vemora-1000 for uid 1000.
  unsetenv("XDG_RUNTIME_DIR");
  for (const auto& c : cases) {
    Folder tmp;
    setenv("TMPDIR", tmp.path.c_str(), 1);
    fs::path dir = tmp.path / ("vemora-" + std::to_string(getuid()));
    c.prepare(dir);
    std::string error;
    auto found = SingleInstance::runtime_dir(error);
    EXPECT_EQ(found.has_value(), c.usable) << c.name << ": " << error;

    SingleInstance first(k_id);
    Inbox inbox;
    // A refused folder still gives First: the program may run, but listen() then fails and error()
    // says why.
    EXPECT_EQ(first.acquire("x"), SingleInstance::Outcome::First) << c.name;
    EXPECT_EQ(first.listen(inbox.sink()), c.usable) << c.name;
    EXPECT_EQ(first.error().empty(), c.usable) << c.name;
    if (c.usable) {
      struct stat st{};
      // lstat looks at the folder itself and not at a link's target. The mask 07777 also brings in
      // the setuid, setgid and sticky bits, so none of them may be set.
      ASSERT_EQ(lstat(dir.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u) << c.name;
    }
  }
}

class SingleInstanceListener : public ::testing::Test {
 protected:
  // The fixture is built anew for each test, so no lock or socket is left over from an earlier
  // one.
  void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1); }
  fs::path socket_path() const { return runtime.path / single_instance_socket_name(k_id); }
  // A holder of another make: it takes the lock and listens on the socket, and the test decides
  // what it does with what arrives.
  int take_lock() const {
    int fd = open((runtime.path / (single_instance_lock_name(k_id) + ".lock")).c_str(), O_RDWR | O_CREAT, 0600);
    // A flock belongs to the open file description, so it also shuts out another open of the same
    // file within this process. Closing the returned descriptor releases it.
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    return fd;
  }
  int listen_on_socket(int backlog) const {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket_path().c_str(), sizeof(addr.sun_path) - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(listen(fd, backlog), 0);
    return fd;
  }
  Folder runtime;
};

TEST_F(SingleInstanceListener, ATricklingClientNeitherHoldsTheListenerNorKeepsItsConnection) {
  SingleInstance first(k_id);
  Inbox inbox;
  ASSERT_EQ(first.acquire("x"), SingleInstance::Outcome::First);
  ASSERT_TRUE(first.listen(inbox.sink()));

  // A client of our own user sends a byte now and then and never ends its message.
  int trickler = connect_to(socket_path());
  ASSERT_GE(trickler, 0);
  std::atomic<bool> stop{false}, cut_off{false};
  std::thread trickle([&] {
    // Trickles for at most 200 x 100 ms, about 20 seconds, so the thread ends even if the listener
    // never cuts it off.
    for (int i = 0; i < 200 && !stop; ++i) {
      // Without MSG_NOSIGNAL, a send on a connection closed by the other side would raise SIGPIPE
      // and end the whole test program.
      if (send(trickler, "a", 1, MSG_NOSIGNAL) != 1) {
        cut_off = true;
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
  });

  auto outcome = acquire_bounded(encode_hand_over("/home", {"vemora", "--again"}));
  ASSERT_TRUE(outcome.has_value()) << "the second start hung";
  EXPECT_EQ(outcome->outcome, SingleInstance::Outcome::HandedOver);
  EXPECT_TRUE(inbox.wait_for_one()) << "the trickling client held the listener";
  {
    std::lock_guard lock(inbox.mutex);
    ASSERT_EQ(inbox.messages.size(), 1u);
    auto hand_over = decode_hand_over(inbox.messages[0]);
    ASSERT_TRUE(hand_over);
    EXPECT_EQ(hand_over->args, (std::vector<std::string>{"vemora", "--again"}));
  }
  // Waits until a send fails or all 200 bytes are out; cut_off tells which of the two it was.
  trickle.join();
  EXPECT_TRUE(cut_off) << "the trickling client kept its connection";
  stop = true;
  close(trickler);
}

TEST_F(SingleInstanceListener, AHolderThatNeverAcceptsEndsTheSecondStartUnansweredNotBesideIt) {
  // The lock is held and the socket listens, but nobody accepts: the backlog fills up.
  int lock = take_lock();
  int listener = listen_on_socket(0);
  std::vector<int> queued;
  // Connects without blocking until the backlog refuses one more, with 64 as a bound in case it
  // never does. The descriptors stay open so that the queue remains full.
  for (int fd; queued.size() < 64 && (fd = connect_to(socket_path(), true)) >= 0;) queued.push_back(fd);

  auto second = acquire_bounded(encode_hand_over("/", {"vemora"}));
  ASSERT_TRUE(second.has_value()) << "the second start hung on a full backlog";
  // First would mean two instances side by side, and HandedOver would claim a delivery that nobody
  // took.
  EXPECT_EQ(second->outcome, SingleInstance::Outcome::Unanswered);
  EXPECT_NE(second->error.find("another instance holds"), std::string::npos) << second->error;

  for (int fd : queued) close(fd);
  close(listener);
  close(lock);
}

TEST_F(SingleInstanceListener, ASecondStartIsDeliveredOnceTheIdleClientsThatCrowdTheListenerAreCutOff) {
  SingleInstance first(k_id);
  Inbox inbox;
  ASSERT_EQ(first.acquire("x"), SingleInstance::Outcome::First);
  ASSERT_TRUE(first.listen(inbox.sink()));

  // Clients of our own user that connect and say nothing, as many as the listener serves at once.
  std::vector<int> idle;
  // These connections stay open and silent, so a place for the second start comes free only when
  // the listener itself drops one of them.
  for (int i = 0; i < 32; ++i) {
    int fd = connect_to(socket_path());
    ASSERT_GE(fd, 0);
    idle.push_back(fd);
  }
  std::this_thread::sleep_for(200ms);  // let the listener take them in; the outcome holds either way

  auto outcome = acquire_bounded(encode_hand_over("/home", {"vemora", "--crowded"}));
  ASSERT_TRUE(outcome.has_value()) << "the second start hung";
  EXPECT_EQ(outcome->outcome, SingleInstance::Outcome::HandedOver);
  // The outcome only says what the sender believes; the message must also reach the first
  // instance.
  ASSERT_TRUE(inbox.wait_for_one()) << "the second start exited, but its hand-over never arrived";
  {
    std::lock_guard lock(inbox.mutex);
    EXPECT_EQ(decode_hand_over(inbox.messages[0])->args, (std::vector<std::string>{"vemora", "--crowded"}));
  }
  for (int fd : idle) close(fd);
}

TEST_F(SingleInstanceListener, AHandOverWhoseSenderGaveUpIsNotActedOn) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> messages;
  bool release = false;
  SingleInstance first(k_id);
  ASSERT_EQ(first.acquire("x"), SingleInstance::Outcome::First);
  // The first message holds the listener until the test lets it go.
  ASSERT_TRUE(first.listen([&](const std::string& m) {
    // Waiting gives the mutex up, so the test can read messages and set release while this
    // callback is still blocked.
    std::unique_lock lock(mutex);
    messages.push_back(m);
    changed.notify_all();
    // Once release is set, later messages pass straight through. The 20 second bound frees the
    // listener if the test fails before it sets it.
    changed.wait_for(lock, 20s, [&] { return release; });
  }));
  auto busy = acquire_bounded(encode_hand_over("/", {"vemora", "--first"}));
  ASSERT_TRUE(busy.has_value());
  ASSERT_EQ(busy->outcome, SingleInstance::Outcome::HandedOver);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return messages.size() == 1; }));
  }

  // Meanwhile a second start sends its whole message and gives up before any receipt: it tries
  // again or ends, so the holder must not act on this message.
  int gave_up = connect_to(socket_path());
  ASSERT_GE(gave_up, 0);
  std::string message = encode_hand_over("/", {"vemora", "--gave-up"});
  // The whole message must be out although the listener is busy, so that the missing receipt is
  // the only thing wrong with it.
  ASSERT_EQ(send(gave_up, message.data(), message.size(), MSG_NOSIGNAL), static_cast<ssize_t>(message.size()));
  close(gave_up);
  {
    std::lock_guard lock(mutex);
    release = true;
    changed.notify_all();
  }

  // A later start is delivered; by then the listener has dealt with the one that gave up.
  auto later = acquire_bounded(encode_hand_over("/", {"vemora", "--later"}));
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->outcome, SingleInstance::Outcome::HandedOver);
  std::unique_lock lock(mutex);
  // Waiting for --later as the newest message puts the check after the point where --gave-up would
  // have been handled.
  ASSERT_TRUE(changed.wait_for(lock, 10s, [&] {
    return messages.size() >= 2 && decode_hand_over(messages.back())->args.back() == "--later";
  }));
  std::vector<std::string> args;
  for (const auto& m : messages) args.push_back(decode_hand_over(m)->args.back());
  // An exact comparison: --gave-up showing up anywhere would fail it.
  EXPECT_EQ(args, (std::vector<std::string>{"--first", "--later"}));
}

TEST_F(SingleInstanceListener, StartsThatComeTogetherLeaveOneInstanceAndTheOthersHandOver) {
  struct Case {
    const char* name;
    // Start i begins at i times this. At 200 ms the starts come at 0, 200 and 400 ms, and if the
    // one at 0 wins, it listens from about 300 ms. One hand-over then comes before there is a
    // listener and one after.
    std::chrono::milliseconds apart;
  };
  constexpr int k_starts = 3;
  for (const auto& c : {Case{"at once", 0ms}, Case{"0.2 s apart", 200ms}}) {
    // The winner of the race varies, hence several rounds. The instances of a round are destroyed
    // at its end, which lets the next round have a first one again.
    for (int round = 0; round < 5; ++round) {
      // Declared before the starts and so destroyed after them, because the listening callback
      // points to it.
      Inbox inbox;
      std::vector<std::unique_ptr<SingleInstance>> starts;
      for (int i = 0; i < k_starts; ++i) starts.push_back(std::make_unique<SingleInstance>(k_id));
      // Each thread writes only its own element, and the results are read after the joins, so no
      // lock is needed.
      std::vector<SingleInstance::Outcome> outcomes(k_starts);
      std::vector<std::thread> threads;
      const auto begin = std::chrono::steady_clock::now();
      for (int i = 0; i < k_starts; ++i)
        threads.emplace_back([&, i] {
          std::this_thread::sleep_until(begin + c.apart * i);
          outcomes[i] = starts[i]->acquire(encode_hand_over("/", {"vemora", "--start-" + std::to_string(i)}));
          if (outcomes[i] != SingleInstance::Outcome::First) return;
          // The rest of the program's start comes before it listens.
          std::this_thread::sleep_for(300ms);
          starts[i]->listen(inbox.sink());
        });
      for (auto& t : threads) t.join();

      std::vector<std::string> handed_over;
      int firsts = 0;
      for (int i = 0; i < k_starts; ++i) {
        if (outcomes[i] == SingleInstance::Outcome::First) ++firsts;
        else if (outcomes[i] == SingleInstance::Outcome::HandedOver) handed_over.push_back("--start-" + std::to_string(i));
      }
      ASSERT_EQ(firsts, 1) << c.name << ", round " << round;
      ASSERT_EQ(handed_over.size(), std::size_t{k_starts - 1}) << c.name << ", round " << round;
      // The two others may be done before their messages have been passed on, so the arrival is
      // waited for separately.
      ASSERT_TRUE(inbox.wait_for(k_starts - 1)) << c.name << ", round " << round;
      std::lock_guard lock(inbox.mutex);
      std::vector<std::string> arrived;
      for (const auto& m : inbox.messages) arrived.push_back(decode_hand_over(m)->args.back());
      // Messages may arrive in any order, while handed_over is built by rising index. Sorting
      // makes the two comparable.
      std::sort(arrived.begin(), arrived.end());
      EXPECT_EQ(arrived, handed_over) << c.name << ", round " << round;
    }
  }
}

TEST_F(SingleInstanceListener, AnOverLongMessageIsRefusedWithoutHoldingTheListenerAndOneCutToTheBoundIsTaken) {
  SingleInstance first(k_id);
  Inbox inbox;
  ASSERT_EQ(first.acquire("x"), SingleInstance::Outcome::First);
  ASSERT_TRUE(first.listen(inbox.sink()));

  // A client of our own user that sends a megabyte without an end.
  int flood = connect_to(socket_path());
  ASSERT_GE(flood, 0);
  timeval bound{20, 0};
  // A send that blocks for 20 seconds fails with a different error than a closed connection does.
  // That tells a listener that merely stops reading from one that cuts the flood off.
  setsockopt(flood, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof(bound));
  const std::string junk(1 << 20, 'a');
  ssize_t sent = 0;
  // A send may take only part of the data, so each one goes on where the last stopped. The loop
  // ends when all is sent or when a send fails.
  for (ssize_t n; sent < static_cast<ssize_t>(junk.size()) &&
                  (n = send(flood, junk.data() + sent, junk.size() - sent, MSG_NOSIGNAL)) > 0;)
    sent += n;
  EXPECT_LT(sent, static_cast<ssize_t>(junk.size())) << "the listener took a megabyte";
  EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << "the flood was not cut off: " << std::strerror(errno);
  close(flood);

  // The program's own start cuts a 100 KB link out of its hand-over, and the holder takes the rest.
  const std::string link = "vemora://open?doc=" + std::string(100 * 1024, 'a');
  auto fitted = fit_hand_over("/home", {"vemora", link, "--after"});
  // Only the link is dropped. The arguments before and after it keep their order, as the last
  // check shows.
  ASSERT_EQ(fitted.left_out, 1u);
  auto outcome = acquire_bounded(fitted.message);
  ASSERT_TRUE(outcome.has_value()) << "the second start hung";
  EXPECT_EQ(outcome->outcome, SingleInstance::Outcome::HandedOver);
  ASSERT_TRUE(inbox.wait_for_one());
  std::lock_guard lock(inbox.mutex);
  EXPECT_EQ(decode_hand_over(inbox.messages[0])->args, (std::vector<std::string>{"vemora", "--after"}));
}

TEST_F(SingleInstanceListener, AStartThatMeetsAnEndingInstanceTriesAgainAndIsTheFirstOnceTheLockIsFree) {
  // An instance on its way out: it holds the lock and closes what reaches its socket unanswered.
  int lock = take_lock();
  // Unlike the holder that never accepts, this one has room in its queue, so each attempt gets
  // through and is then turned away.
  int listener = listen_on_socket(4);

  auto result = std::make_shared<std::promise<SingleInstance::Outcome>>();
  auto done = result->get_future();
  auto inbox = std::make_shared<Inbox>();
  // The thread is detached and may outlive a failed test, so it shares ownership of the promise
  // and the inbox.
  std::thread([result, inbox] {
    SingleInstance start(k_id);
    auto outcome = start.acquire(encode_hand_over("/", {"vemora", "--meanwhile"}));
    result->set_value(outcome);
    // The instance lives on this thread's stack. Waiting for a message keeps it serving until the
    // later start has handed over.
    if (outcome == SingleInstance::Outcome::First && start.listen(inbox->sink())) inbox->wait_for_one();
  }).detach();
  // Turned away while the lock is held, it comes again instead of running beside the holder.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    pollfd ready{listener, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1) << "no hand-over attempt " << attempt;
    // Accepting and closing at once, with nothing read or answered, is how a hand-over looks when
    // it meets an instance on its way out.
    close(accept(listener, nullptr, nullptr));
  }
  // Closing does not remove the socket's file, so the next first instance must cope with a path
  // that may already be taken.
  close(listener);
  close(lock);
  ASSERT_EQ(done.wait_for(15s), std::future_status::ready);
  EXPECT_EQ(done.get(), SingleInstance::Outcome::First);

  // And it serves as the first instance.
  auto later = acquire_bounded(encode_hand_over("/", {"vemora", "--later"}));
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->outcome, SingleInstance::Outcome::HandedOver);
  ASSERT_TRUE(inbox->wait_for_one());
}
