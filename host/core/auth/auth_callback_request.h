#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/reply.h"

namespace vemora {

// The payload of the host event "auth-callback".
struct AuthCallback {
  std::string access;
  std::string refresh;  // empty when the callback carried none
};

// {"access": ..., "refresh": ...}, in that order.
Json to_json(const AuthCallback& callback);

// What the endpoint does with one request line.
enum class CallbackVerdict {
  CloseUnanswered,  // not UTF-8: no answer at all
  Invalid,          // "400 Bad Request"
  Valid,            // "200 OK", then the event
};

struct CallbackCheck {
  CallbackVerdict verdict;
  AuthCallback tokens;  // set when valid
};

// Checks one request line (up to and including its line feed, if any) against the attempt's nonce.
CallbackCheck check_callback_line(std::string_view line, std::string_view expected_nonce);

// The second run of non-whitespace characters of a UTF-8 line; empty when there is none.
std::string_view request_target(std::string_view line);

// The decoded value of the first pair named `key` in the target's query (the part after the
// first "?" up to the next one); nothing when no pair has that name.
std::optional<std::string> query_param(std::string_view target, std::string_view key);

// The whole HTTP answer for a valid or an invalid callback.
std::string callback_answer(bool valid);

// Equality of two texts whose comparison time does not depend on where they differ.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace vemora
