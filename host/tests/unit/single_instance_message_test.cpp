#include <gtest/gtest.h>

#include "base/reply.h"
#include "core/startup/single_instance_message.h"

using namespace vemora;

TEST(HandOver, BytesThatAreNotUtf8AreReplacedSoTheArgumentsTravelAsJson) {
  std::string message = encode_hand_over("/home/\xc3", {"vemora", "vemora://open?doc=\xff", "caf\xc3\xa9"});
  auto hand_over = decode_hand_over(message);
  ASSERT_TRUE(hand_over);
  EXPECT_EQ(hand_over->cwd, "/home/\xef\xbf\xbd");
  EXPECT_EQ(hand_over->args,
            (std::vector<std::string>{"vemora", "vemora://open?doc=\xef\xbf\xbd", "caf\xc3\xa9"}));
  EXPECT_EQ(Json(hand_over->args).dump(), R"(["vemora","vemora://open?doc=�","café"])");
}
