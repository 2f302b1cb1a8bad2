/*
 * Follows the message a second instance sends to the first: working directory and arguments are
 * encoded, cut to a size bound, framed and decoded again. Text that is not UTF-8 must come out as
 * valid UTF-8, and arguments that do not fit are dropped one by one instead of losing the whole
 * message.
 */
#include <gtest/gtest.h>

#include "base/reply.h"
#include "core/startup/single_instance_message.h"

using namespace vemora;

TEST(HandOver, BytesThatAreNotUtf8AreReplacedSoTheArgumentsTravelAsJson) {
  // A lone \xc3 starts a sequence that never finishes and \xff is never valid, so each becomes
  // U+FFFD, the bytes ef bf bd. The complete pair c3 a9 stays as it is.
  std::string message = encode_hand_over("/home/\xc3", {"vemora", "vemora://open?doc=\xff", "caf\xc3\xa9"});
  auto hand_over = decode_hand_over(message);
  ASSERT_TRUE(hand_over);
  EXPECT_EQ(hand_over->cwd, "/home/\xef\xbf\xbd");
  EXPECT_EQ(hand_over->args,
            (std::vector<std::string>{"vemora", "vemora://open?doc=\xef\xbf\xbd", "caf\xc3\xa9"}));
  EXPECT_EQ(Json(hand_over->args).dump(), R"(["vemora","vemora://open?doc=�","café"])");
}

TEST(HandOver, WhatDoesNotFitTheBoundIsLeftOutAndTheRestStillTravels) {
  const std::string link(100 * 1024, 'a');
  struct Case {
    const char* name;
    std::string cwd;
    std::vector<std::string> args;
    std::size_t max;
    std::string cwd_after;
    std::vector<std::string> args_after;
    std::size_t left_out;
  };
  // With "abc" the message would take 14 bytes against a bound of 13, so that argument goes and
  // left_out is 1. A directory that is too long becomes empty and is not counted in left_out.
  const Case cases[] = {
      {"fits", "/home", {"vemora", "vemora://open"}, 64, "/home", {"vemora", "vemora://open"}, 0},
      // "/h|vemora|ab\0" is 13 bytes.
      {"exactly at the bound", "/h", {"vemora", "ab"}, 13, "/h", {"vemora", "ab"}, 0},
      {"one byte over", "/h", {"vemora", "abc"}, 13, "/h", {"vemora"}, 1},
      {"a long link between short ones", "/home", {"vemora", "vemora://" + link, "--x"}, k_max_hand_over_bytes,
       "/home", {"vemora", "--x"}, 1},
      {"a long argument without a scheme", "/", {"vemora", link}, k_max_hand_over_bytes, "/", {"vemora"}, 1},
      {"a working directory too long", std::string(100, 'd'), {"vemora"}, 16, "", {"vemora"}, 0},
  };
  for (const auto& c : cases) {
    auto fitted = fit_hand_over(c.cwd, c.args, c.max);
    EXPECT_LE(fitted.message.size(), c.max) << c.name;
    EXPECT_EQ(fitted.left_out, c.left_out) << c.name;
    // What the first instance's framing takes in one piece.
    HandOverFraming framing(c.max);
    ASSERT_EQ(framing.add(fitted.message), HandOverFraming::State::Whole) << c.name;
    auto hand_over = decode_hand_over(framing.message());
    ASSERT_TRUE(hand_over) << c.name;
    EXPECT_EQ(hand_over->cwd, c.cwd_after) << c.name;
    EXPECT_EQ(hand_over->args, c.args_after) << c.name;
  }
}
