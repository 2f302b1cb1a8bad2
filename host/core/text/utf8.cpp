#include "core/text/utf8.h"

namespace vemora {

namespace {

struct Step {
  std::size_t length;  // bytes taken
  bool valid;          // false: those bytes are one maximal ill-formed subpart
};

bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// The well-formed sequence at `i`, or the maximal subpart that cannot start one.
Step step_at(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return {1, true};
  std::size_t need = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the first continuation byte
  if (in(lead, 0xC2, 0xDF)) need = 1;
  else if (lead == 0xE0) need = 2, lo = 0xA0;
  else if (in(lead, 0xE1, 0xEC) || in(lead, 0xEE, 0xEF)) need = 2;
  else if (lead == 0xED) need = 2, hi = 0x9F;
  else if (lead == 0xF0) need = 3, lo = 0x90;
  else if (in(lead, 0xF1, 0xF3)) need = 3;
  else if (lead == 0xF4) need = 3, hi = 0x8F;
  else return {1, false};
  std::size_t taken = 1;
  for (std::size_t k = 0; k < need; ++k) {
    if (i + taken >= s.size()) return {taken, false};
    unsigned char b = byte(i + taken);
    bool ok = k == 0 ? in(b, lo, hi) : in(b, 0x80, 0xBF);
    if (!ok) return {taken, false};
    ++taken;
  }
  return {taken, true};
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

char32_t next_code_point(std::string_view s, std::size_t& i) {
  Step step = step_at(s, i);
  std::size_t start = i;
  i += step.length;
  if (!step.valid) return U'\uFFFD';
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(start);
  if (step.length == 1) return lead;
  char32_t c = lead & (0x7F >> step.length);
  for (std::size_t k = 1; k < step.length; ++k) c = (c << 6) | (byte(start + k) & 0x3F);
  return c;
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    Step step = step_at(bytes, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    Step step = step_at(bytes, i);
    if (step.valid) out.append(bytes.substr(i, step.length));
    else out.append("\xEF\xBF\xBD");
    i += step.length;
  }
  return out;
}

bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace vemora
