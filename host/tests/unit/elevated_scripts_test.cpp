/*
 * Checks the text helpers that carry values, scripts and log output between this program and
 * PowerShell, and the choice between the two devcon builds. The encoding tests compare exact bytes
 * or UTF-16 units, because a wrong byte order or a lost terminator would not show in printed text.
 * Malformed input has a defined result in the decoding and environment tests: a replacement
 * character, an empty string or "not ARM64", rather than an error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/elevation/elevated_scripts.h"
#include "core/text/base64.h"
#include "tests/fakes/fake_audio_world.h"
#include "windows/powershell_text.h"

using namespace vemora;

// The result is only the inside of the literal: an empty input gives an empty output, so the
// caller has to write the surrounding quotes. Every quote character is doubled, turning O'Neil
// into O''Neil, while $, backtick and double quotes stay as they are because PowerShell does not
// interpret them between single quotes.
TEST(PsQuote, KeepsEveryValueInsideItsSingleQuotedLiteral) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"(C:\Users\O'Neil\AppData\Local\Temp\vemora_install_42.log)",
       R"(C:\Users\O''Neil\AppData\Local\Temp\vemora_install_42.log)"},
      {R"(C:\Program Files\Vemora\VemoraDriver\devcon.exe)", R"(C:\Program Files\Vemora\VemoraDriver\devcon.exe)"},
      {"''", "''''"},
      // PowerShell ends a single-quoted literal at each curly quote as well.
      {"a\u2018b\u2019c\u201Ad\u201Be", "a\u2018\u2018b\u2019\u2019c\u201A\u201Ad\u201B\u201Be"},
      {"C:\\Users\\Jos\u00e9\\\u6587\u66f8 $env:x `n \"q\"", "C:\\Users\\Jos\u00e9\\\u6587\u66f8 $env:x `n \"q\""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ps_quote(c.in), c.out) << c.in;
}

// The length follows from two bytes per UTF-16 unit and four characters per three bytes. "exit 10"
// has 7 units, so 14 bytes, five groups and 20 characters, the last of them padding.
TEST(EncodePsCommand, IsUtf16LittleEndianInPaddedBase64) {
  struct Case {
    const char* script;
    std::vector<std::uint8_t> bytes;
    std::size_t length;
  };
  const Case cases[] = {
      {"exit 0", {'e', 0, 'x', 0, 'i', 0, 't', 0, ' ', 0, '0', 0}, 16},
      {"exit 10", {'e', 0, 'x', 0, 'i', 0, 't', 0, ' ', 0, '1', 0, '0', 0}, 20},
      // Outside the Basic Multilingual Plane: a surrogate pair, low byte first.
      {"\U0001F600", {0x3D, 0xD8, 0x00, 0xDE}, 8},
      {"\u00e9", {0xE9, 0x00}, 4},
  };
  for (const auto& c : cases) {
    auto encoded = encode_ps_command(c.script);
    EXPECT_EQ(encoded.size(), c.length) << c.script;
    EXPECT_EQ(base64_decode(encoded), c.bytes) << c.script;
  }
  EXPECT_EQ(encode_ps_command("exit 0").find('='), std::string::npos);
  // The last group holds only the bytes 0x30 and 0x00, which encode as "MAA="; the final two
  // characters are therefore "A=".
  EXPECT_EQ(encode_ps_command("exit 10").substr(18), "A=");
}

TEST(ToWide, GivesUtf16UnitsAndATerminatingZero) {
  EXPECT_EQ(to_wide("A\U0001F600"), (std::u16string{u'A', 0xD83D, 0xDE00, 0}));
  // The expected string has one unit, the zero itself; an empty string literal would have none and
  // the comparison would fail.
  EXPECT_EQ(to_wide(""), std::u16string(1, 0));
  EXPECT_EQ(to_wide("\xff"), (std::u16string{0xFFFD, 0}));
}

TEST(ReadLogText, DecodesWhatPowerShellWritesAndNeverFails) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {"UTF-16LE with its mark", {0xFF, 0xFE, 'O', 0, 'K', 0}, "OK"},
      {"an odd final byte is dropped", {0xFF, 0xFE, 'O', 0, 'K'}, "O"},
      {"a lone FF is no mark", {0xFF}, "\uFFFD"},
      {"unpaired surrogates", {0xFF, 0xFE, 0x00, 0xD8, 'A', 0, 0x00, 0xDC}, "\uFFFDA\uFFFD"},
      {"a pair", {0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, "\U0001F600"},
      {"UTF-8 keeps its mark", {0xEF, 0xBB, 0xBF, 'O', 'K', 0xC3}, "\uFEFFOK\uFFFD"},
      {"empty", {}, ""},
  };
  auto dir = std::filesystem::path(testing::TempDir()) / "read_log_text";
  std::filesystem::create_directories(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto path = dir / "log";
    {
      // Truncation matters because all cases share one path, and a shorter case would otherwise
      // keep the tail of a longer one. The inner scope closes the stream, so the bytes are flushed
      // before they are read back.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    EXPECT_EQ(read_log_text(path.string()), c.text);
  }
  EXPECT_EQ(read_log_text((dir / "absent").string()), "");
  EXPECT_EQ(read_log_text(dir.string()), "");  // a folder cannot be read as a log
  std::filesystem::remove_all(dir);
}

// A machine name from the system decides alone; the environment counts only when that name is
// nullopt. In wow_env one variable says AMD64 and the other ARM64, and the ARM64 one wins.
TEST(Arm64, FromTheMachineTheSystemReportsElseFromTheEnvironment) {
  FakeEnvironment arm_env(std::map<std::string, std::string>{{"PROCESSOR_ARCHITECTURE", "arm64"}});
  FakeEnvironment wow_env({{"PROCESSOR_ARCHITEW6432", "ARM64"}, {"PROCESSOR_ARCHITECTURE", "AMD64"}});
  // Both values are invalid UTF-8. The bytes C1 81 are an overlong form of "A", so a lenient
  // decoder would read "ARM64" there.
  FakeEnvironment invalid({{"PROCESSOR_ARCHITECTURE", "ARM64\xff"}, {"PROCESSOR_ARCHITEW6432", "\xc1\x81RM64"}});
  FakeEnvironment x64_env(std::map<std::string, std::string>{{"PROCESSOR_ARCHITECTURE", "AMD64"}});
  FakeEnvironment none;

  EXPECT_TRUE(env_is_arm64(arm_env, "PROCESSOR_ARCHITECTURE"));
  EXPECT_FALSE(env_is_arm64(none, "PROCESSOR_ARCHITECTURE"));
  EXPECT_FALSE(env_is_arm64(invalid, "PROCESSOR_ARCHITECTURE"));
  EXPECT_FALSE(env_is_arm64(invalid, "PROCESSOR_ARCHITEW6432"));
  EXPECT_FALSE(env_is_arm64(x64_env, "PROCESSOR_ARCHITECTURE"));

  EXPECT_TRUE(is_arm64(std::string("aarch64"), x64_env));
  EXPECT_FALSE(is_arm64(std::string("x86_64"), arm_env));
  EXPECT_TRUE(is_arm64(std::nullopt, arm_env));
  EXPECT_TRUE(is_arm64(std::nullopt, wow_env));
  EXPECT_FALSE(is_arm64(std::nullopt, x64_env));
  EXPECT_FALSE(is_arm64(std::nullopt, none));

  EXPECT_EQ(devcon_path("/opt/vemora", false), "/opt/vemora/VemoraDriver/devcon.exe");
  EXPECT_EQ(devcon_path("/opt/vemora", true), "/opt/vemora/VemoraDriver/devcon-arm64.exe");
}
