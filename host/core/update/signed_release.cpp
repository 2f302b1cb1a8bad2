/*
 * Ties a signature to one release by reading the version from its trusted comment and comparing it
 * with the announced one. The comment is split into words, and the word after the first "vemora"
 * counts as the version.
 */
#include "core/update/signed_release.h"

#include <vector>

#include "core/update/shown_text.h"

namespace vemora {

namespace {

// Runs of spaces and tabs count as one separator. The words are views into `text`.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    auto start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    auto end = text.find_first_of(" \t", start);
    words.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    at = end == std::string_view::npos ? text.size() : end;
  }
  return words;
}

}  // namespace

std::optional<std::string> signed_release_version(std::string_view trusted_comment) {
  auto words = words_of(trusted_comment);
  // The bound i + 1 keeps the next word in range: a comment that ends in "vemora" names no
  // release.
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == "vemora") return std::string(words[i + 1]);
  return std::nullopt;
}

std::optional<std::string> signed_release_refusal(std::string_view trusted_comment, std::string_view announced) {
  auto version = signed_release_version(trusted_comment);
  if (!version)
    return "the package's signature names no release: its trusted comment must read \"vemora " +
           shown_text(announced, 40) + "\"";
  // Compared as text, not by version order, so "0.8" does not match "0.8.0".
  if (*version != announced)
    return "the package is signed as release " + shown_text(*version, 40) + ", not as the announced " +
           shown_text(announced, 40);
  return std::nullopt;
}

}  // namespace vemora
