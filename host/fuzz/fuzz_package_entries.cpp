// The entries of a hostile update package, in order: each is admitted or refused, never a crash,
// and nothing admitted may name or point at a place outside the installation folder. The input
// is a list of entries, each a kind-and-size byte, a path, "\n", a link target, "\n".
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/update/package_entries.h"

namespace {

// How many of the path's parts are "..".
long climbs_in(std::string_view path) {
  long climbs = 0;
  std::size_t at = 0;
  while (at <= path.size()) {
    auto slash = path.find('/', at);
    climbs += path.substr(at, slash == std::string_view::npos ? std::string_view::npos : slash - at) == "..";
    if (slash == std::string_view::npos) break;
    at = slash + 1;
  }
  return climbs;
}

bool climbs_or_absolute(std::string_view path) { return path.starts_with("/") || climbs_in(path) > 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemora;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  PackageEntryCheck check(UnpackLimits{4096, 16384, 64});
  while (!input.empty()) {
    PackageEntry entry;
    auto kind = static_cast<unsigned char>(input.front());
    // Low bits: the kind; the high bit: a size is given, of the middle bits times 512.
    entry.kind = static_cast<PackageEntryKind>((kind & 0x07) % 5);
    entry.size = kind & 0x80 ? std::optional<std::uint64_t>(((kind >> 3) & 0x0f) * 512) : std::nullopt;
    input.remove_prefix(1);
    auto end = input.find('\n');
    entry.path = std::string(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    end = input.find('\n');
    entry.link_target = std::string(input.substr(0, end));
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    auto admitted = check.admit(entry);
    if (!admitted) {
      if (admitted.error().empty()) std::abort();
      continue;
    }
    const std::string& inside = admitted.value();
    if (climbs_or_absolute(inside) || inside.find("//") != std::string::npos) std::abort();
    if (entry.kind == PackageEntryKind::Special) std::abort();
    if (entry.kind == PackageEntryKind::Symlink) {
      // Resolved from its own folder, an admitted link climbs no higher than that folder's depth.
      long depth = 0;
      for (char c : inside) depth += c == '/';
      if (entry.link_target.starts_with("/") || climbs_in(entry.link_target) > depth) std::abort();
    }
    if (entry.kind == PackageEntryKind::Hardlink && climbs_or_absolute(entry.link_target)) std::abort();
  }
  return 0;
}
