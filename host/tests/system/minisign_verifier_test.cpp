/*
 * Holds minisign_refusal() against the minisign program: what the tool signs must be accepted, and
 * what has been altered must be refused with the right reason. Each test makes new key pairs in
 * temporary folders, parses the public key in its configuration form and passes it on with the
 * message and the signature text. The altered inputs also go to the tool, so the two must agree
 * that they do not verify.
 */
#include <gtest/gtest.h>

#include "core/update/minisign_verifier.h"
#include "minisign_tool.h"

using namespace vemora;
using vemora::testing::MinisignKeys;
using vemora::testing::temp_folder;

namespace {

// Repeatable bytes that do not simply recur: i * 131 alone repeats every 256 bytes, and i >> 9
// shifts the pattern by one for each 512. Byte 0 is 0, and byte 512 is 1.
std::vector<std::uint8_t> package_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  return bytes;
}

// One character of the signature file's line `line` replaced by another base64 digit.
std::string flip_in_line(std::string signature, int line, std::size_t column) {
  std::size_t start = 0;
  for (int i = 0; i < line; ++i) start = signature.find('\n', start) + 1;
  char& c = signature[start + column];
  // An A becomes B and anything else becomes A, so the character does change and stays a valid
  // base64 digit. The line still decodes, and the refusal must come from the signature check.
  c = c == 'A' ? 'B' : 'A';
  return signature;
}

std::string replace_trusted_comment(std::string signature, const std::string& comment) {
  // The 18 is the length of the searched text. Its leading newline matters: the first line's
  // "untrusted comment: " contains the same words, but not after a newline.
  auto at = signature.find("\ntrusted comment: ") + 18;
  auto end = signature.find('\n', at);
  return signature.replace(at, end - at, comment);
}

}  // namespace

TEST(MinisignVerifier, AcceptsWhatTheToolSignsInBothForms) {
  MinisignKeys keys(temp_folder());
  auto key = parse_minisign_public_key(keys.config_pubkey());
  ASSERT_TRUE(key) << key.error();
  for (bool legacy : {false, true}) {
    // An empty message, a single byte and one of 70000 bytes, each in both signature forms.
    for (std::size_t size : {0u, 1u, 70000u}) {
      auto message = package_bytes(size);
      std::string signature = keys.sign(message, legacy);
      EXPECT_EQ(minisign_refusal(message, signature, key.value()), std::nullopt) << "legacy " << legacy << " size " << size;
    }
  }
}

TEST(MinisignVerifier, RefusesEveryAlteration) {
  MinisignKeys keys(temp_folder());
  MinisignKeys other(temp_folder());
  auto key = parse_minisign_public_key(keys.config_pubkey());
  ASSERT_TRUE(key);
  auto message = package_bytes(5000);
  for (bool legacy : {false, true}) {
    std::string signature = keys.sign(message, legacy);
    auto flipped = message;
    // One bit changes and the length stays the same, so only the signature check can notice it.
    flipped[1234] ^= 0x01;
    auto truncated = std::vector<std::uint8_t>(message.begin(), message.end() - 1);
    struct Case {
      const char* what;
      std::vector<std::uint8_t> message;
      std::string signature;
      const char* reason;
    } cases[] = {
        {"a flipped byte in the package", flipped, signature, "does not match its signature"},
        {"a truncated package", truncated, signature, "does not match its signature"},
        // Column 20 of the signature line lies in the Ed25519 signature, past algorithm and key id.
        {"a flipped signature", message, flip_in_line(signature, 1, 20), "does not match its signature"},
        {"a changed trusted comment", message, replace_trusted_comment(signature, "vemora test packagf"),
         "trusted comment"},
        {"a flipped global signature", message, flip_in_line(signature, 3, 10), "trusted comment"},
        {"another key", message, other.sign(message, legacy), "signed with another key"},
        {"a cut signature file", message, signature.substr(0, signature.find("trusted comment")), "malformed"},
        {"no signature", message, "", "malformed"},
    };
    for (const auto& c : cases) {
      auto refusal = minisign_refusal(c.message, c.signature, key.value());
      ASSERT_TRUE(refusal) << c.what << " legacy " << legacy;
      EXPECT_NE(refusal->find(c.reason), std::string::npos) << c.what << ": " << *refusal;
      // The real tool agrees that none of these verifies.
      EXPECT_NE(keys.tool_verdict(c.message, c.signature), 0) << c.what;
    }
  }
}

// Both ids are checked in place: first the one that signed, then the one expected. Swapping them
// would fail the test.
TEST(MinisignVerifier, AnotherKeysIdIsNamedInTheRefusal) {
  MinisignKeys keys(temp_folder());
  MinisignKeys other(temp_folder());
  auto key = parse_minisign_public_key(keys.config_pubkey());
  auto other_key = parse_minisign_public_key(other.config_pubkey());
  ASSERT_TRUE(key && other_key);
  auto message = package_bytes(10);
  // The signature is valid for this message under the other key, so the key is the only thing
  // wrong.
  auto refusal = minisign_refusal(message, other.sign(message), key.value());
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal, "the package is signed with another key (key id " + minisign_key_id_text(other_key.value().key_id) +
                          ", expected " + minisign_key_id_text(key.value().key_id) + ")");
}
