#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace vemora {

// A minisign public key: its 8-byte key id and the Ed25519 key.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// The key as the configuration holds it: standard base64 of a minisign public-key file
// (an "untrusted comment:" line and the key line).
Outcome<MinisignPublicKey> parse_minisign_public_key(std::string_view config_base64);

// The key id as minisign prints it ("E7EDFB1705EB30BB").
std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id);

// A minisign signature file of one key, checked against a message that arrives in parts. A
// prehashed ("ED") signature covers the message's BLAKE2b-512, taken as the parts come; a legacy
// ("Ed") one covers the message itself, which must then be given whole at the end.
class MinisignCheck {
 public:
  // Why the file is malformed or of another key, or the check it makes.
  static Outcome<MinisignCheck> of(std::string_view signature_file, const MinisignPublicKey& key);
  MinisignCheck(MinisignCheck&&) noexcept;
  MinisignCheck& operator=(MinisignCheck&&) noexcept;
  ~MinisignCheck();

  bool prehashed() const { return prehashed_; }
  // The next part of the message; only a prehashed signature needs the parts.
  void add(std::span<const std::uint8_t> part);
  // Once, after the last part: the verified trusted comment, or why not. A prehashed signature
  // is checked against the parts added, a legacy one against `whole`.
  Outcome<std::string> verified_comment(std::span<const std::uint8_t> whole = {});

 private:
  struct Hash;
  MinisignCheck() = default;
  MinisignPublicKey key_;
  std::array<std::uint8_t, 64> signature_{};
  std::array<std::uint8_t, 64> global_{};
  std::string comment_;
  bool prehashed_ = false;
  std::unique_ptr<Hash> hash_;
};

// Checks `message` against the text of a minisign signature file: the key id must be the
// key's, the signature (legacy "Ed" over the bytes, or prehashed "ED" over their BLAKE2b-512)
// must verify, and so must the global signature over the signature and the trusted comment.
// Answers the verified trusted comment when all holds, else why not.
Outcome<std::string> minisign_verified_comment(std::span<const std::uint8_t> message, std::string_view signature_file,
                                               const MinisignPublicKey& key);
// The same check, answering nothing when all holds.
std::optional<std::string> minisign_refusal(std::span<const std::uint8_t> message, std::string_view signature_file,
                                            const MinisignPublicKey& key);

}  // namespace vemora
