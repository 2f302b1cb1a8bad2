/*
 * Turns the body of an update feed into a ReleaseRecord for one platform, or into a failure text.
 * The version and texts come from the top level; the package's url and signature come from the
 * platform's entry or, without a "platforms" object, from the top level too. Nothing is fetched or
 * verified here: the signature is only brought to its text form and recognised by how it starts.
 */
#include "core/update/release_feed.h"

#include "core/text/base64.h"
#include "core/update/version_order.h"

namespace vemora {

namespace {

constexpr std::string_view k_signature_start = "untrusted comment:";

Outcome<ReleaseRecord> malformed(std::string why) {
  return Outcome<ReleaseRecord>::failure("the update feed's release record is malformed: " + std::move(why));
}

// Absent and null both give an empty text. `bad` is only ever set, not cleared, so the caller
// tests it after each call to name the right field.
std::string optional_text(const Json& record, const char* key, bool& bad) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return {};
  if (!it->is_string()) {
    bad = true;
    return {};
  }
  return it->get<std::string>();
}

// Feeds carry the signature file either as its text or base64-encoded.
std::optional<std::string> signature_text(const std::string& field) {
  if (field.rfind(k_signature_start, 0) == 0) return field;
  // Line breaks go first, so that wrapped base64 reaches the decoder as one run.
  std::string compact;
  for (char c : field)
    if (c != '\n' && c != '\r') compact.push_back(c);
  auto bytes = base64_decode(compact);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  // Decoding alone proves little, since many plain words are valid base64; the result must also
  // start like a signature file.
  if (text.rfind(k_signature_start, 0) != 0) return std::nullopt;
  return text;
}

}  // namespace

Outcome<ReleaseRecord> parse_release_feed(std::string_view body, std::string_view target) {
  // The last argument turns exceptions off: text that is not JSON gives a discarded value, tested
  // next.
  Json record = Json::parse(body.begin(), body.end(), nullptr, false);
  if (record.is_discarded()) return malformed("not JSON");
  if (!record.is_object()) return malformed("not a JSON object");
  auto version = record.find("version");
  if (version == record.end() || !version->is_string()) return malformed("no version");
  ReleaseRecord out;
  out.version = version->get<std::string>();
  if (!is_version(out.version)) return malformed("version \"" + out.version.substr(0, 40) + "\" is not a version");
  bool bad = false;
  out.notes = optional_text(record, "notes", bad);
  if (bad) return malformed("notes is not a text");
  out.pub_date = optional_text(record, "pub_date", bad);
  if (bad) return malformed("pub_date is not a text");

  const Json* entry = &record;
  // Once "platforms" is an object, a target missing from it is a failure, even if the top level
  // has a url of its own.
  if (auto platforms = record.find("platforms"); platforms != record.end() && !platforms->is_null()) {
    if (!platforms->is_object()) return malformed("platforms is not an object");
    auto it = platforms->find(std::string(target));
    if (it == platforms->end()) return malformed("no package for " + std::string(target));
    if (!it->is_object()) return malformed("the entry for " + std::string(target) + " is not an object");
    entry = &*it;
  }
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  if (url == entry->end() || !url->is_string() || url->get<std::string>().empty())
    return malformed("no package url for " + std::string(target));
  if (signature == entry->end() || !signature->is_string() || signature->get<std::string>().empty())
    return malformed("no package signature for " + std::string(target));
  out.url = url->get<std::string>();
  auto text = signature_text(signature->get<std::string>());
  if (!text) return malformed("the signature is neither a minisign signature nor its base64");
  out.signature = std::move(*text);
  // `entry` points into `record`, so the record is moved only after the last read through it.
  out.raw = std::move(record);
  return out;
}

}  // namespace vemora
