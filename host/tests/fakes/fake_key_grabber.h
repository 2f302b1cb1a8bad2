#pragma once
#include <map>
#include <set>

#include "ports/key_grabber.h"

namespace vemora {

// Holds what was grabbed (by canonical text); a combination listed in `refuse` cannot be taken.
class FakeKeyGrabber : public KeyGrabber {
 public:
  std::map<std::string, std::string> refuse;  // canonical text -> reason
  std::set<std::string> grabbed;

  std::optional<std::string> grab(const Accelerator& a) override {
    std::string key = canonical_text(a);
    if (auto it = refuse.find(key); it != refuse.end()) return it->second;
    grabbed.insert(key);
    return std::nullopt;
  }
  void ungrab(const Accelerator& a) override { grabbed.erase(canonical_text(a)); }
};

}  // namespace vemora
