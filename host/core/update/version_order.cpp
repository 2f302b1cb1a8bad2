/*
 * Decides which of two version texts ranks higher. Both are cut into release numbers and
 * pre-release identifiers that stay digit strings, so no number is converted and none can
 * overflow. Release parts decide first, then whether a pre-release is present, then its
 * identifiers from left to right. A text that does not parse yields no order at all instead of a
 * low rank.
 */
#include "core/update/version_order.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vemora {

namespace {

// The views point into the text given to parse, so that text must outlive this.
struct ParsedVersion {
  std::vector<std::string_view> release;  // digits only, leading zeros allowed
  std::vector<std::string_view> pre;      // empty: a plain release
};

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Empty parts are kept: "1..2" gives "1", "" and "2". The character checks then refuse the empty
// one, which is how doubled or trailing dots invalidate a text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::optional<ParsedVersion> parse(std::string_view text) {
  if (text.size() > 128) return std::nullopt;
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  // Cut off before the search for '-', since metadata may hold one: "1.0+a-b" has no pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.'))
      if (!identifier_chars(part)) return std::nullopt;
    text = text.substr(0, plus);
  }
  ParsedVersion v;
  std::string_view release = text;
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    release = text.substr(0, dash);
    // Only the first dash separates, so "1.0-rc-1" has the single identifier "rc-1". A bare
    // trailing dash gives one empty identifier and is refused.
    v.pre = split(text.substr(dash + 1), '.');
    for (auto part : v.pre)
      if (!identifier_chars(part)) return std::nullopt;
  }
  v.release = split(release, '.');
  for (auto part : v.release)
    if (!all_digits(part)) return std::nullopt;
  return v;
}

// The last digit stays, so "000" becomes "0" and not an empty string.
std::string_view strip_zeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Numbers of any length compare by length first, then digit by digit.
int compare_numbers(std::string_view a, std::string_view b) {
  a = strip_zeros(a);
  b = strip_zeros(b);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int compare_identifiers(std::string_view a, std::string_view b) {
  bool an = all_digits(a), bn = all_digits(b);
  if (an && bn) return compare_numbers(a, b);
  if (an != bn) return an ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse(a), vb = parse(b);
  if (!va || !vb) return std::nullopt;
  std::size_t n = std::max(va->release.size(), vb->release.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Padding with "0" makes "1.2" equal to "1.2.0".
    std::string_view x = i < va->release.size() ? va->release[i] : "0";
    std::string_view y = i < vb->release.size() ? vb->release[i] : "0";
    if (int c = compare_numbers(x, y)) return c;
  }
  if (va->pre.empty() || vb->pre.empty()) {
    if (va->pre.empty() == vb->pre.empty()) return 0;
    return va->pre.empty() ? 1 : -1;
  }
  std::size_t m = std::min(va->pre.size(), vb->pre.size());
  for (std::size_t i = 0; i < m; ++i)
    if (int c = compare_identifiers(va->pre[i], vb->pre[i])) return c;
  // With all shared identifiers equal, the longer list ranks higher: "1.0-rc" is below "1.0-rc.1".
  if (va->pre.size() == vb->pre.size()) return 0;
  return va->pre.size() < vb->pre.size() ? -1 : 1;
}

bool is_version(std::string_view text) { return parse(text).has_value(); }

}  // namespace vemora
