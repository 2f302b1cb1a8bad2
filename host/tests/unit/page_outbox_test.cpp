/*
 * Checks which way a message takes to the page: inside the answer of the running call, or as a
 * message of its own. It may ride in the answer only if it is sent on the call's thread, is the
 * first of that call and has nothing queued ahead of it; otherwise it could overtake an earlier
 * one. Channel records both ways in one list, so a test can compare the order of arrival, and
 * plays the worker and UI threads on a single real thread.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/bridge/page_outbox.h"

using namespace vemora;

namespace {

// A channel as the page sees it: what arrives, in order, whether as a message of its own or
// inside a call's answer; and a UI thread whose queued work runs when the test says.
struct Channel {
  std::vector<std::string> arrived;
  std::deque<std::function<void()>> ui_work;
  // Stands in for the thread's identity: a script clears it to send as a worker would.
  bool on_ui_thread = true;
  int messages = 0;  // crossings of the channel as messages of their own
  // The ports capture this Channel's address, so a Channel must not be copied or moved.
  std::shared_ptr<PageOutbox> outbox = std::make_shared<PageOutbox>(PageOutbox::Ports{
      .emit = [this](std::string m) { arrived.push_back(std::move(m)); ++messages; },
      .queue = [this](std::function<void()> work) { ui_work.push_back(std::move(work)); },
      .on_call_thread = [this] { return on_ui_thread; },
  });

  // One page call; its answer arrives right after the call, before any later queued work.
  void call(const std::function<void()>& handle) {
    // No value means that nothing rode along, and a throwing handler passes through without an
    // answer.
    if (auto answer = outbox->during_call(handle)) arrived.push_back(*answer);
  }
  void run_ui() {
    while (!ui_work.empty()) {
      // Taken off the queue before it runs, so work that it queues in turn lands behind it and is
      // still drained by this loop.
      auto work = std::move(ui_work.front());
      ui_work.pop_front();
      work();
    }
  }
};

}  // namespace

TEST(PageOutbox, AReplyDuringItsCallRidesBackInTheAnswer) {
  Channel c;
  c.call([&] { c.outbox->send("reply 1"); });
  EXPECT_EQ(c.arrived, std::vector<std::string>{"reply 1"});
  EXPECT_EQ(c.messages, 0);
  EXPECT_TRUE(c.ui_work.empty());
}

TEST(PageOutbox, EveryMessageArrivesOnceAndInTheOrderSent) {
  struct Case {
    const char* name;
    std::function<void(Channel&)> script;
    std::vector<std::string> arrived;
    int messages;
  };
  const std::vector<Case> cases = {
      {"an event queued by a worker before the call keeps its place ahead of the reply",
       [](Channel& c) {
         c.on_ui_thread = false;
         c.outbox->send("event");
         c.on_ui_thread = true;
         // The event still waits in ui_work, and the answer would arrive before it, so the reply
         // has to queue as well.
         c.call([&] { c.outbox->send("reply"); });
         c.run_ui();
       },
       {"event", "reply"}, 2},
      {"a second message of the same call comes after the answer",
       [](Channel& c) {
         // The event takes the one place in the answer; the reply is queued and makes the single
         // separate message.
         c.call([&] {
           c.outbox->send("event");
           c.outbox->send("reply");
         });
         c.run_ui();
       },
       {"event", "reply"}, 1},
      {"a reply sent later, outside any call, goes at once",
       [](Channel& c) {
         c.call([] {});
         // With no call open and nothing queued, it is emitted directly, without run_ui.
         c.outbox->send("late reply");
       },
       {"late reply"}, 1},
      {"a worker's message during a call is queued, and the reply behind it",
       [](Channel& c) {
         c.call([&] {
           c.on_ui_thread = false;
           c.outbox->send("chunk");
           c.on_ui_thread = true;
           c.outbox->send("reply");
         });
         c.run_ui();
       },
       {"chunk", "reply"}, 2},
      {"once the queue has drained, replies ride in their answers again",
       [](Channel& c) {
         c.on_ui_thread = false;
         c.outbox->send("chunk");
         c.on_ui_thread = true;
         c.run_ui();
         c.call([&] { c.outbox->send("reply"); });
       },
       {"chunk", "reply"}, 1},
      {"a nested call (a local event loop inside a command) keeps each answer to its own call",
       [](Channel& c) {
         c.call([&] {
           // The inner answer arrives as the inner call returns, before the outer reply is sent,
           // and the outer call's own place is still free.
           c.call([&] { c.outbox->send("inner reply"); });
           c.outbox->send("outer reply");
         });
       },
       {"inner reply", "outer reply"}, 0},
  };
  for (const auto& k : cases) {
    Channel c;
    k.script(c);
    EXPECT_EQ(c.arrived, k.arrived) << k.name;
    EXPECT_EQ(c.messages, k.messages) << k.name;
    EXPECT_TRUE(c.ui_work.empty()) << k.name;
  }
}

// Were the call still open after the throw, the event would wait for an answer that never leaves.
TEST(PageOutbox, AHandlerThatThrowsLeavesNoCallOpen) {
  Channel c;
  EXPECT_THROW(c.call([] { throw std::runtime_error("fault"); }), std::runtime_error);
  c.outbox->send("event");
  EXPECT_EQ(c.arrived, std::vector<std::string>{"event"});
  EXPECT_EQ(c.messages, 1);
}

TEST(PageOutbox, QueuedWorkAfterTheOutboxIsGoneDoesNothing) {
  Channel c;
  c.on_ui_thread = false;
  c.outbox->send("chunk");
  // Drops the only owner the test has. The queued work must not keep the outbox alive itself, or
  // the chunk would still arrive.
  c.outbox.reset();
  c.run_ui();
  EXPECT_TRUE(c.arrived.empty());
}
