#include <gtest/gtest.h>

#include "core/services/protected_store_queue.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;

namespace {

// A keyring that answers when the test says so; each call it was given, in order.
struct HeldKeyring : ProtectedStore {
  std::vector<std::string> calls;
  std::vector<Responder> open;
  void read(const std::string& key, Responder respond) override { take("read " + key, std::move(respond)); }
  void write(const std::string& key, const std::string& value, Responder respond) override {
    take("write " + key + " " + value, std::move(respond));
  }
  void remove(const std::string& key, Responder respond) override { take("remove " + key, std::move(respond)); }
  void take(std::string call, Responder respond) {
    calls.push_back(std::move(call));
    open.push_back(std::move(respond));
  }
  void answer(std::size_t call, Reply reply) { open.at(call)(std::move(reply)); }
};

struct HeldTimers : DelayedCalls {
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> pending;
  void after(std::chrono::milliseconds delay, std::function<void()> work) override {
    pending.emplace_back(delay, std::move(work));
  }
  void fire(std::size_t timer) { pending.at(timer).second(); }
};

// The events the pages were sent, as "name payload".
struct SeenEvents : PageEvents {
  std::vector<std::string> sent;
  void broadcast(std::string_view event, const Json& payload) override {
    sent.push_back(std::string(event) + " " + payload.dump());
  }
  void send_to(const std::string&, std::string_view, const Json&) override {}
  void hold_close(const std::string&, bool) override {}
  void watch_pointer(const std::string&, bool) override {}
};

struct Queue {
  HeldKeyring keyring;
  HeldTimers timers;
  RecordingLog log;
  SeenEvents pages;
  ProtectedStoreQueue store{keyring, timers, log, pages};
  std::vector<std::string> replies;  // "key: value" or "key: error ..."

  Responder to(std::string key) {
    return [this, key](Reply r) {
      replies.push_back(key + ": " + (r.ok ? r.body.json().dump() : "error " + r.error_message()));
    };
  }
  void read(const std::string& key) { store.read(key, to(key)); }
  void write(const std::string& key, const std::string& value) { store.write(key, value, to(key)); }
  void remove(const std::string& key) { store.remove(key, to(key)); }
};

const std::string k_timeout = "the keyring did not answer within 10 s";
const std::string k_no_service = "The name org.freedesktop.secrets was not provided by any .service files";

TEST(ProtectedStoreQueue, GivesTheKeyringOneCallAtATimeInCallOrder) {
  Queue q;
  q.write("cookie_refreshToken", "short-lived");
  q.remove("cookie_refreshToken");
  q.read("cookie_refreshToken");
  EXPECT_EQ(q.keyring.calls, std::vector<std::string>{"write cookie_refreshToken short-lived"});
  q.keyring.answer(0, Reply::null());
  EXPECT_EQ(q.keyring.calls.back(), "remove cookie_refreshToken");
  q.keyring.answer(1, Reply::null());
  q.keyring.answer(2, Reply::null());
  EXPECT_EQ(q.replies, (std::vector<std::string>{"cookie_refreshToken: null", "cookie_refreshToken: null",
                                                 "cookie_refreshToken: null"}));
  EXPECT_EQ(q.keyring.calls.size(), 3u);
}

// What the keyring does with the first call decides whether the calls behind it still reach it.
struct FirstAnswer {
  const char* name;
  std::optional<Reply> answer;  // none: it never comes, and the time limit ends the wait
  std::string first_reply;
  bool keyring_there;
};

TEST(ProtectedStoreQueue, AFirstAnswerThatFailsOrDoesNotComeFailsTheCallsWaitingBehindIt) {
  const std::vector<FirstAnswer> cases = {
      {"an entry", Reply::json("tok"), "cookie_accessToken: \"tok\"", true},
      {"an absent entry", Reply::null(), "cookie_accessToken: null", true},
      {"no Secret Service", Reply::error(k_no_service),
       "cookie_accessToken: error protected store: read cookie_accessToken failed: " + k_no_service, false},
      {"no answer", std::nullopt,
       "cookie_accessToken: error protected store: read cookie_accessToken failed: " + k_timeout, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Queue q;
    q.read("cookie_accessToken");
    q.read("cookie_refreshToken");
    ASSERT_EQ(q.timers.pending.size(), 1u);
    EXPECT_EQ(q.timers.pending[0].first, std::chrono::milliseconds(10000));
    if (c.answer)
      q.keyring.answer(0, *c.answer);
    else
      q.timers.fire(0);
    ASSERT_FALSE(q.replies.empty());
    EXPECT_EQ(q.replies[0], c.first_reply);
    if (c.keyring_there) {
      // The second read is the keyring's now, and waits for it as long as it takes.
      EXPECT_EQ(q.keyring.calls, (std::vector<std::string>{"read cookie_accessToken", "read cookie_refreshToken"}));
      EXPECT_EQ(q.replies.size(), 1u);
      EXPECT_EQ(q.timers.pending.size(), 1u) << "no time limit after the first answer";
      q.timers.fire(0);
      EXPECT_EQ(q.replies.size(), 1u) << "the answered call's time limit ends nothing";
      EXPECT_TRUE(q.pages.sent.empty()) << "a keyring that answered at once is no news";
      continue;
    }
    const std::string cause = c.answer ? k_no_service : k_timeout;
    // The read behind it fails with it, without reaching the keyring.
    EXPECT_EQ(q.keyring.calls, std::vector<std::string>{"read cookie_accessToken"});
    EXPECT_EQ(q.replies, (std::vector<std::string>{
                             c.first_reply,
                             "cookie_refreshToken: error protected store: read cookie_refreshToken failed: " + cause,
                         }));
    // Each failure is in the log, named, but no value.
    auto lines = q.log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[ProtectedStore] protected store: read cookie_refreshToken failed: " + cause);
  }
}

// After a first call that failed or outran the time limit: what the keyring does with it later,
// and what a later call meets.
struct LateAnswer {
  const char* name;
  bool timed_out;             // else the first call failed at once (no Secret Service)
  std::optional<Reply> late;  // what the keyring answers the timed-out call after all
  std::string later_call;     // the keyring's view of the write made afterwards; empty: it fails at once
  std::vector<std::string> events;
};

TEST(ProtectedStoreQueue, AKeyringThatAnswersLateOrFailsIsAskedAgainByTheNextCallAndTellsThePagesWhenItAnswers) {
  const std::string answered = "protected-store-answered null";
  const std::vector<LateAnswer> cases = {
      {"an unlock prompt answered after the time limit",
       true,
       Reply::json("tok"),
       "write cookie_accessToken new-token",
       {answered}},
      {"a prompt dismissed after the time limit",
       true,
       Reply::error("Cancelled by the user"),
       "write cookie_accessToken new-token",
       {}},
      {"a keyring that has not answered yet", true, std::nullopt, "", {}},
      {"a keyring that failed at once", false, std::nullopt, "write cookie_accessToken new-token", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Queue q;
    q.read("cookie_accessToken");
    if (c.timed_out)
      q.timers.fire(0);
    else
      q.keyring.answer(0, Reply::error(k_no_service));
    ASSERT_EQ(q.replies.size(), 1u);
    if (c.late) q.keyring.answer(0, *c.late);
    // The timed-out call had its one reply; the late answer is not a second one.
    EXPECT_EQ(q.replies.size(), 1u);
    EXPECT_EQ(q.pages.sent, c.events);
    q.write("cookie_accessToken", "new-token");
    if (c.later_call.empty()) {
      EXPECT_EQ(q.keyring.calls.size(), 1u) << "a call beside one still with the keyring does not reach it";
      EXPECT_EQ(q.replies.back(),
                "cookie_accessToken: error protected store: write cookie_accessToken failed: " + k_timeout);
      // Once the keyring answers the first call after all, the next call reaches it again.
      q.keyring.answer(0, Reply::null());
      EXPECT_EQ(q.pages.sent, std::vector<std::string>{answered});
      q.write("cookie_accessToken", "newer-token");
      EXPECT_EQ(q.keyring.calls.back(), "write cookie_accessToken newer-token");
      continue;
    }
    ASSERT_EQ(q.keyring.calls.size(), 2u);
    EXPECT_EQ(q.keyring.calls[1], c.later_call);
    q.keyring.answer(1, Reply::null());
    EXPECT_EQ(q.replies.back(), "cookie_accessToken: null");
    // However it came, the first answer after a failure is news for the pages, once.
    EXPECT_EQ(q.pages.sent, std::vector<std::string>{answered});
    q.read("cookie_refreshToken");
    q.keyring.answer(2, Reply::null());
    EXPECT_EQ(q.pages.sent.size(), 1u);
  }
}

TEST(ProtectedStoreQueue, ALaterCallOnAKeyringThatStillHasNotAnsweredHasItsOwnTimeLimit) {
  Queue q;
  q.read("cookie_accessToken");
  q.timers.fire(0);
  q.keyring.answer(0, Reply::error("Timeout was reached"));
  q.write("cookie_accessToken", "new-token");
  q.remove("cookie_refreshToken");
  ASSERT_EQ(q.timers.pending.size(), 2u);
  EXPECT_EQ(q.timers.pending[1].first, std::chrono::milliseconds(10000));
  q.timers.fire(1);
  EXPECT_EQ(q.replies,
            (std::vector<std::string>{
                "cookie_accessToken: error protected store: read cookie_accessToken failed: " + k_timeout,
                "cookie_accessToken: error protected store: write cookie_accessToken failed: " + k_timeout,
                "cookie_refreshToken: error protected store: remove cookie_refreshToken failed: " + k_timeout,
            }));
  EXPECT_EQ(q.keyring.calls.size(), 2u) << "one call at a time, also when its caller gave up on it";
  EXPECT_TRUE(q.pages.sent.empty());
}

TEST(ProtectedStoreQueue, AfterTheKeyringHasAnsweredAFailedWriteFailsAlone) {
  Queue q;
  q.read("cookie_refreshToken");
  q.keyring.answer(0, Reply::json("old"));
  q.write("cookie_refreshToken", "new-refresh");
  q.write("cookie_refreshToken_exp", "1893456000000");
  q.keyring.answer(1, Reply::error("Could not write the keyring file"));
  // The write behind it still reaches the keyring, and so does a later one.
  ASSERT_EQ(q.keyring.calls.size(), 3u);
  EXPECT_EQ(q.keyring.calls[2], "write cookie_refreshToken_exp 1893456000000");
  q.keyring.answer(2, Reply::null());
  q.remove("cookie_accessToken");
  EXPECT_EQ(q.keyring.calls.back(), "remove cookie_accessToken");
  EXPECT_EQ(
      q.replies[1],
      "cookie_refreshToken: error protected store: write cookie_refreshToken failed: Could not write the keyring file");
  EXPECT_EQ(q.replies[2], "cookie_refreshToken_exp: null");
  for (const auto& line : q.log.lines()) EXPECT_EQ(line.find("new-refresh"), std::string::npos) << line;
}

TEST(ProtectedStoreQueue, AKeyringAnswerAfterTheQueueIsGoneIsDropped) {
  HeldKeyring keyring;
  HeldTimers timers;
  RecordingLog log;
  int replies = 0;
  {
    SeenEvents pages;
    ProtectedStoreQueue store{keyring, timers, log, pages};
    store.read("cookie_accessToken", [&](Reply) { ++replies; });
  }
  keyring.answer(0, Reply::null());
  timers.fire(0);
  EXPECT_EQ(replies, 0);
}

}  // namespace
