/*
 * Decides which host operations a window may use. The embedded JSON table is flattened into full
 * operation names held by a capability, and admits looks for a capability that matches the
 * window's label and lists the operation. What no capability lists is refused.
 */
#include "core/config/allowed_command_set.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "config/allowed_operations.json.h"

namespace vemora {

bool window_pattern_matches(std::string_view pattern, std::string_view label) {
  // Glob with "*" only; iterative with one backtrack point.
  std::size_t p = 0, l = 0, star = std::string_view::npos, mark = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes after it. For
      // "a*c" and "abcc" the star first takes "b", then "bc", and the final "c" matches.
      p = star + 1;
      l = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool AllowedCommandSet::admits(std::string_view window_label, std::string_view operation) const {
  for (const auto& capability : capabilities_) {
    bool window_matches = false;
    for (const auto& pattern : capability.window_patterns)
      window_matches = window_matches || window_pattern_matches(pattern, window_label);
    // Both conditions must hold in the same capability; a window match in one and an operation in
    // another do not add up.
    if (window_matches && capability.operations.count(operation) > 0) return true;
  }
  return false;
}

std::set<std::string, std::less<>> operations_of(std::string_view json) {
  const auto table = nlohmann::json::parse(json);
  if (!table.is_object()) throw std::invalid_argument("the allowed operations are not a map of services");
  std::set<std::string, std::less<>> out;
  for (const auto& [service, operations] : table.items()) {
    if (!operations.is_array()) throw std::invalid_argument("the operations of " + service + " are not a list");
    for (const auto& op : operations) {
      if (!op.is_string()) throw std::invalid_argument("an operation of " + service + " is not a name");
      // The table {"window": ["set_size"]} gives "plugin:window|set_size"; the set drops repeated
      // names.
      out.insert("plugin:" + service + "|" + op.get<std::string>());
    }
  }
  return out;
}

AllowedCommandSet make_allowed_command_set() {
  return AllowedCommandSet({Capability{"default", {"main"}, operations_of(k_allowed_operations_json)}});
}

}  // namespace vemora
