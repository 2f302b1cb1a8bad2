// A minisign public key as the configuration holds it and a signature file as the feed brings
// it: a key or a refusal, a verified comment or a refusal, never a crash. The input is a key
// text, a NUL, and a signature file (checked against a fixed key and message).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/update/minisign_verifier.h"
#include "core/update/signed_release.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto nul = input.find('\0');
  std::string_view key_text = input.substr(0, nul);
  std::string_view signature = nul == std::string_view::npos ? input : input.substr(nul + 1);

  auto key = parse_minisign_public_key(key_text);
  if (key && minisign_key_id_text(key.value().key_id).size() != 16) std::abort();
  if (!key && key.error().empty()) std::abort();

  MinisignPublicKey fixed;
  for (std::size_t i = 0; i < fixed.key_id.size(); ++i) fixed.key_id[i] = static_cast<std::uint8_t>(i + 1);
  const std::uint8_t message[] = {'v', 'e', 'm', 'o', 'r', 'a'};
  auto verified = minisign_verified_comment(message, signature, key ? key.value() : fixed);
  if (!verified && verified.error().empty()) std::abort();
  // What a trusted comment says must be read the same however it came.
  auto version = signed_release_version(signature);
  if (version && (version->empty() || signed_release_refusal(signature, *version))) std::abort();
  return 0;
}
