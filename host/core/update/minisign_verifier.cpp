/*
 * Parses minisign public keys and signature files and checks a message against them with
 * libsodium. MinisignCheck::of validates the file and compares key ids, add feeds the hash of a
 * prehashed signature, and verified_comment does the cryptographic checks and hands out the
 * comment. The one-shot functions at the end run these same steps over a message held in memory.
 */
#include "core/update/minisign_verifier.h"

#include <sodium.h>

#include <vector>

#include "core/text/base64.h"

namespace vemora {

namespace {

constexpr std::string_view k_untrusted = "untrusted comment:";
constexpr std::string_view k_trusted = "trusted comment: ";

// The file's lines without their line ends; a last line without "\n" counts too.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The lines are views into the text and live no longer than it does. "a\n\nb" gives three lines
  // with an empty one in the middle; "a\n" gives just one.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool sodium_ready() {
  // sodium_init gives 0 on the first start, 1 when already started and -1 on failure. The static
  // makes it run once, and a failure is remembered.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

Outcome<MinisignPublicKey> parse_minisign_public_key(std::string_view config_base64) {
  using R = Outcome<MinisignPublicKey>;
  auto file = base64_decode(config_base64);
  if (!file) return R::failure("the update public key is malformed: not base64");
  auto lines = lines_of(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
  if (lines.size() < 2 || lines[0].rfind(k_untrusted, 0) != 0)
    return R::failure("the update public key is malformed: not a minisign public-key file");
  auto raw = base64_decode(lines[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the Ed25519 key. The size test
  // must come first, as the copies below rely on it.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return R::failure("the update public key is malformed: not an Ed25519 minisign key");
  MinisignPublicKey key;
  std::copy(raw->begin() + 2, raw->begin() + 10, key.key_id.begin());
  std::copy(raw->begin() + 10, raw->end(), key.key.begin());
  return key;
}

std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Runs from the last byte to the first, since the id is printed as a little-endian number: bytes
  // 01 02 up to 08 give "0807060504030201". The decrement inside the test lets the unsigned index
  // stop after 0.
  for (std::size_t i = key_id.size(); i-- > 0;) {
    out.push_back(digits[key_id[i] >> 4]);
    out.push_back(digits[key_id[i] & 15]);
  }
  return out;
}

// Defined here so that the header does not need sodium.h.
struct MinisignCheck::Hash {
  crypto_generichash_state state;
};

// Defaulted here rather than in the header, because deleting the hash through its unique_ptr needs
// the complete Hash type.
MinisignCheck::MinisignCheck(MinisignCheck&&) noexcept = default;
MinisignCheck& MinisignCheck::operator=(MinisignCheck&&) noexcept = default;
MinisignCheck::~MinisignCheck() = default;

Outcome<MinisignCheck> MinisignCheck::of(std::string_view signature_file, const MinisignPublicKey& key) {
  using R = Outcome<MinisignCheck>;
  if (!sodium_ready()) return R::failure("the signature cannot be checked: libsodium did not start");
  auto lines = lines_of(signature_file);
  if (lines.size() < 4 || lines[0].rfind(k_untrusted, 0) != 0 || lines[2].rfind(k_trusted, 0) != 0)
    return R::failure("the package signature is malformed: not a minisign signature file");
  auto sig = base64_decode(lines[1]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature; the second letter
  // tells legacy "d" from prehashed "D".
  if (!sig || sig->size() != 74 || (*sig)[0] != 'E' || ((*sig)[1] != 'd' && (*sig)[1] != 'D'))
    return R::failure("the package signature is malformed: not an Ed25519 minisign signature");
  auto global = base64_decode(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES)
    return R::failure("the package signature is malformed: no global signature");

  std::array<std::uint8_t, 8> signed_by{};
  std::copy(sig->begin() + 2, sig->begin() + 10, signed_by.begin());
  // A matching id proves nothing by itself; it only gives a clearer message for a wrong key. The
  // proof comes in verified_comment.
  if (signed_by != key.key_id)
    return R::failure("the package is signed with another key (key id " + minisign_key_id_text(signed_by) +
                      ", expected " + minisign_key_id_text(key.key_id) + ")");

  MinisignCheck check;
  check.key_ = key;
  std::copy(sig->begin() + 10, sig->end(), check.signature_.begin());
  std::copy(global->begin(), global->end(), check.global_.begin());
  // Copied, as the check may outlive the signature file's text. It is still unverified at this
  // point.
  check.comment_ = std::string(lines[2].substr(k_trusted.size()));
  check.prehashed_ = (*sig)[1] == 'D';
  if (check.prehashed_) {
    check.hash_ = std::make_unique<Hash>();
    // Unkeyed, with the 64-byte output that makes it BLAKE2b-512; the length must match the one
    // given to the final call.
    crypto_generichash_init(&check.hash_->state, nullptr, 0, crypto_generichash_BYTES_MAX);
  }
  return check;
}

void MinisignCheck::add(std::span<const std::uint8_t> part) {
  // A legacy signature has no hash, so its parts are ignored here.
  if (hash_) crypto_generichash_update(&hash_->state, part.data(), part.size());
}

Outcome<std::string> MinisignCheck::verified_comment(std::span<const std::uint8_t> whole) {
  using R = Outcome<std::string>;
  int verified;
  if (prehashed_) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    // Finishing uses up the hash state, which is why this method may run only once per check.
    crypto_generichash_final(&hash_->state, digest.data(), digest.size());
    verified = crypto_sign_verify_detached(signature_.data(), digest.data(), digest.size(), key_.key.data());
  } else {
    // An omitted `whole` is checked as an empty message, whatever was passed to add.
    verified = crypto_sign_verify_detached(signature_.data(), whole.data(), whole.size(), key_.key.data());
  }
  if (verified != 0) return R::failure("the package does not match its signature");

  // The global signature covers the 64 signature bytes followed by the comment without its prefix.
  // This ties the comment to this signature, so one taken from another file fails.
  std::vector<std::uint8_t> global_message(signature_.begin(), signature_.end());
  global_message.insert(global_message.end(), comment_.begin(), comment_.end());
  if (crypto_sign_verify_detached(global_.data(), global_message.data(), global_message.size(), key_.key.data()) != 0)
    return R::failure("the signature's trusted comment does not match its global signature");
  return comment_;
}

Outcome<std::string> minisign_verified_comment(std::span<const std::uint8_t> message, std::string_view signature_file,
                                               const MinisignPublicKey& key) {
  auto check = MinisignCheck::of(signature_file, key);
  if (!check) return Outcome<std::string>::failure(check.error());
  // The message is given both ways: a prehashed signature uses the part added here, a legacy one
  // the argument below.
  check.value().add(message);
  return check.value().verified_comment(message);
}

std::optional<std::string> minisign_refusal(std::span<const std::uint8_t> message, std::string_view signature_file,
                                            const MinisignPublicKey& key) {
  auto verified = minisign_verified_comment(message, signature_file, key);
  if (!verified) return verified.error();
  return std::nullopt;
}

}  // namespace vemora
