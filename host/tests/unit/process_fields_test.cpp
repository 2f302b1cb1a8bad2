/*
 * Checks the parsers for process details as Linux gives them in /proc. Process ids and stat lines
 * are read strictly, and malformed text gives no value rather than a guess.
 */
#include <gtest/gtest.h>

#include "core/consumers/process_fields.h"

using namespace vemora;

// Leading zeros are allowed, but not more than ten digits in all, so "007" is 7 and "00000000001"
// is refused. 4294967296 is one past the 32-bit range.
TEST(ProcessFields, AProcessIdIsPlainDecimalWithin32Bits) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> pid;
  };
  const Case cases[] = {
      {"4321", 4321u}, {"0", 0u},           {"007", 7u},         {"4294967295", 4294967295u},
      {"4294967296", {}}, {"", {}},         {" 12", {}},         {"12 ", {}},
      {"+12", {}},     {"-1", {}},          {"12abc", {}},       {"00000000001", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_process_id(c.text), c.pid) << '"' << c.text << '"';
}

TEST(ProcessFields, AStatLineGivesTheCommandUpToItsLastParenthesisAndTheParent) {
  auto plain = parse_proc_stat("1234 (chromium) S 77 1234 1234 0 -1 4194560");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->command, "chromium");
  EXPECT_EQ(plain->parent_pid, 77u);
  // A program may name itself with spaces and parentheses, even ") S 1".
  auto tricky = parse_proc_stat("9 (a (b) ) S 1) R 42 9 9");
  ASSERT_TRUE(tricky);
  EXPECT_EQ(tricky->command, "a (b) ) S 1");
  EXPECT_EQ(tricky->parent_pid, 42u);
  // Single spaces must separate the state and the parent, and the parent must be an unsigned
  // number.
  for (const char* broken : {"", "9 chromium S 1", "9 (x", "9 x) (y S 1", "9 (x) S", "9 (x) S -1", "9 (x)  S 1"})
    EXPECT_FALSE(parse_proc_stat(broken)) << broken;
}

// Linux appends " (deleted)" once the program's file is gone. It is stripped before the last
// component is taken, so "/tmp/ (deleted)" leaves an empty name.
TEST(ProcessFields, AnExeLinkGivesTheFileNameOfTheProgram) {
  EXPECT_EQ(executable_of_link("/usr/lib/chromium/chromium"), "chromium");
  EXPECT_EQ(executable_of_link("/opt/zoom/Zoom.EXE (deleted)"), "Zoom.EXE");
  EXPECT_EQ(executable_of_link("/tmp/ (deleted)"), "");
  EXPECT_EQ(executable_of_link("plain"), "plain");
}
