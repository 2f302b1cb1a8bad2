/*
 * Judges one HTTP request line of the sign-in callback and builds the answer page.
 * check_callback_line takes the target from the line, reads the nonce and tokens from its query,
 * and accepts when the nonce matches and an access token is present. No state is kept between
 * calls; the view from request_target points into the caller's line, which has to outlive it.
 */
#include "core/auth/auth_callback_request.h"

#include "core/text/utf8.h"

namespace vemora {

namespace {

constexpr std::string_view k_success_page =
    "<!doctype html><html lang=\"ko\"><meta charset=\"utf-8\"><body style=\"font-family:-apple-system,system-ui,"
    "sans-serif;text-align:center;padding-top:96px;color:#1b3852\"><h2>로그인 완료</h2><p>이 창을 닫고 Vemora 앱으로 "
    "돌아가세요.</p></body></html>";

constexpr std::string_view k_error_page =
    "<!doctype html><html><meta charset=\"utf-8\"><body style=\"font-family:sans-serif;text-align:center;"
    "padding-top:96px\"><h2>Invalid request</h2></body></html>";

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reverses form encoding: a plus becomes a space and "%41" becomes "A" (4 * 16 + 1 = 65). A
// percent sign without two hex digits after it stays as it is. Decoded bytes need not form UTF-8,
// hence the lossy conversion at the end.
std::string form_decode(std::string_view value) {
  std::string bytes;
  bytes.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && i + 2 < value.size() && hex_value(value[i + 1]) >= 0 &&
               hex_value(value[i + 2]) >= 0) {
      bytes += static_cast<char>(hex_value(value[i + 1]) * 16 + hex_value(value[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return utf8_lossy(bytes);
}

}  // namespace

Json to_json(const AuthCallback& callback) {
  Json payload = Json::object();
  payload["access"] = callback.access;
  payload["refresh"] = callback.refresh;
  return payload;
}

// In "GET /cb?x=1 HTTP/1.1" the second run starts at index 4 and ends at the next space, giving
// "/cb?x=1". A line that stops inside the second run yields what there is of it.
std::string_view request_target(std::string_view line) {
  int run = 0;
  std::size_t start = 0;
  bool inside = false;
  for (std::size_t i = 0; i < line.size();) {
    // next_code_point advances `i`, so the character's own position is kept first.
    std::size_t at = i;
    bool space = is_unicode_whitespace(next_code_point(line, i));
    if (!space && !inside) {
      inside = true;
      start = at;
      ++run;
    } else if (space && inside) {
      inside = false;
      if (run == 2) return line.substr(start, at - start);
    }
  }
  return inside && run == 2 ? line.substr(start) : std::string_view();
}

std::optional<std::string> query_param(std::string_view target, std::string_view key) {
  auto mark = target.find('?');
  if (mark == std::string_view::npos) return std::nullopt;
  std::string_view query = target.substr(mark + 1);
  query = query.substr(0, query.find('?'));
  while (true) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    std::string_view name = pair.substr(0, eq);
    // Names are compared undecoded. A pair without "=" counts as present but empty, so "a&b=2"
    // gives "" for a and "2" for b.
    if (name == key) return form_decode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
    if (amp == std::string_view::npos) return std::nullopt;
    query = query.substr(amp + 1);
  }
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  // Gathers the differing bits of each position, so the loop runs to the end whatever it finds.
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

CallbackCheck check_callback_line(std::string_view line, std::string_view expected_nonce) {
  if (!is_valid_utf8(line)) return {CallbackVerdict::CloseUnanswered, {}};
  std::string_view target = request_target(line);
  auto nonce = query_param(target, "nonce");
  AuthCallback tokens{query_param(target, "access").value_or(""), query_param(target, "refresh").value_or("")};
  // A missing refresh token is accepted; a missing or empty access token is not.
  bool valid = nonce && equal_in_constant_time(*nonce, expected_nonce) && !tokens.access.empty();
  if (!valid) return {CallbackVerdict::Invalid, {}};
  return {CallbackVerdict::Valid, std::move(tokens)};
}

std::string callback_answer(bool valid) {
  std::string_view body = valid ? k_success_page : k_error_page;
  std::string answer = "HTTP/1.1 ";
  answer += valid ? "200 OK" : "400 Bad Request";
  answer += "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
  // Content-Length counts bytes, and the Korean page has more bytes than characters.
  answer += std::to_string(body.size());
  answer += "\r\nConnection: close\r\n\r\n";
  answer += body;
  return answer;
}

}  // namespace vemora
