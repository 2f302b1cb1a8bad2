/*
 * Keeps a map from canonical accelerator text to registration, and turns key presses and releases
 * into events for the window that registered the shortcut. Adding and removing a list both check
 * it in full before touching the grabber or the map, so an entry that is malformed, a duplicate or
 * unknown leaves both as they were. The held flag of an entry links a press to its later release.
 */
#include "core/shortcuts/shortcut_registry.h"

#include <set>

namespace vemora {

namespace {

std::string in_quotes(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

Outcome<bool> ShortcutRegistry::is_registered(std::string_view text) const {
  auto parsed = parse_accelerator(text);
  if (!parsed) return Outcome<bool>::failure(parsed.error());
  return registered_.count(canonical_text(parsed.value())) > 0;
}

std::optional<std::string> ShortcutRegistry::register_all(const std::vector<std::string>& texts, std::uint32_t handler,
                                                          const std::string& window_label) {
  std::vector<Registration> fresh;
  std::set<std::string> seen;
  for (const auto& text : texts) {
    auto parsed = parse_accelerator(text);
    if (!parsed) return parsed.error();
    std::string key = canonical_text(parsed.value());
    // The set catches two spellings of one accelerator within the list; the map cannot show them,
    // as nothing is stored until every grab has succeeded.
    if (registered_.count(key) || !seen.insert(key).second) return "shortcut " + in_quotes(text) + " is already registered";
    fresh.push_back({parsed.value(), text, handler, window_label});
  }
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    if (auto reason = grabber_.grab(fresh[i].accelerator)) {
      // Only the grabs before i are undone, as the one at i failed. If entry 2 fails, entries 0
      // and 1 are released and the map is still untouched.
      for (std::size_t j = 0; j < i; ++j) grabber_.ungrab(fresh[j].accelerator);
      return "could not register shortcut " + in_quotes(fresh[i].text) + ": " + *reason;
    }
  }
  for (auto& r : fresh) {
    // Computed before r is moved from in the next statement.
    std::string key = canonical_text(r.accelerator);
    registered_.emplace(std::move(key), std::move(r));
  }
  return std::nullopt;
}

std::optional<std::string> ShortcutRegistry::unregister(const std::vector<std::string>& texts) {
  // A set, so that a shortcut listed twice is ungrabbed and erased once; a second find would give
  // end().
  std::set<std::string> keys;
  for (const auto& text : texts) {
    auto parsed = parse_accelerator(text);
    if (!parsed) return parsed.error();
    std::string key = canonical_text(parsed.value());
    if (!registered_.count(key)) return "shortcut " + in_quotes(text) + " is not registered";
    keys.insert(std::move(key));
  }
  for (const auto& key : keys) {
    auto it = registered_.find(key);
    grabber_.ungrab(it->second.accelerator);
    registered_.erase(it);
  }
  return std::nullopt;
}

void ShortcutRegistry::unregister_all() {
  for (auto& [key, r] : registered_) grabber_.ungrab(r.accelerator);
  registered_.clear();
}

std::vector<ShortcutEvent> ShortcutRegistry::on_key(const Accelerator& key, KeyState state) {
  std::vector<ShortcutEvent> events;
  if (state == KeyState::Pressed) {
    auto it = registered_.find(canonical_text(key));
    if (it != registered_.end() && !it->second.held) {
      it->second.held = true;
      events.push_back(event_for(it->second, state));
    }
    return events;
  }
  // No lookup by canonical text here: if the modifier is let go before the key, the release may
  // carry a different combination than the press did. One release can therefore give several
  // events.
  for (auto& [canonical, r] : registered_) {
    if (r.held && r.accelerator.key == key.key) {
      r.held = false;
      events.push_back(event_for(r, state));
    }
  }
  return events;
}

ShortcutEvent ShortcutRegistry::event_for(const Registration& r, KeyState state) {
  return {r.window_label,
          {{"shortcut", r.text}, {"id", r.handler}, {"state", state == KeyState::Pressed ? "Pressed" : "Released"}}};
}

}  // namespace vemora
