/*
 * Decides whether each entry of an update package may be unpacked, and under which relative path.
 * package_entry_path normalizes a name or refuses it, package_entry_refusal judges one entry by
 * itself, and PackageEntryCheck::admit adds what depends on earlier entries: their count, their
 * bytes, the names in use and what a hard link may point to. That state lives in the check object,
 * so one instance has to see a package's entries in their order.
 */
#include "core/update/package_entries.h"

#include <vector>

#include "core/update/shown_text.h"

namespace vemora {

namespace {

std::string shown_path(std::string_view path) { return shown_text(path, 120); }

// Splits at slashes and drops empty and "." parts: "a//./b/" gives "a" and "b". A ".." is kept for
// the caller to judge. The parts are views into `path` and must not outlive it.
std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return parts;
}

}  // namespace

// A name such as "./" passes and yields "", the folder itself, while a name of no characters
// fails.
Outcome<std::string> package_entry_path(std::string_view path) {
  using R = Outcome<std::string>;
  if (path.empty()) return R::failure("the package holds an entry without a name");
  // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would otherwise
  // be negative and be refused as control characters.
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\')
      return R::failure("the package holds an entry with an unusual name: " + shown_path(path));
  if (path.front() == '/') return R::failure("the package holds an absolute path: " + shown_path(path));
  std::string out;
  for (auto part : parts_of(path)) {
    if (part == "..") return R::failure("the package holds a path that climbs out with \"..\": " + shown_path(path));
    if (!out.empty()) out.push_back('/');
    out.append(part);
  }
  return out;
}

std::optional<std::string> package_entry_refusal(const PackageEntry& entry, const UnpackLimits& limits) {
  auto path = package_entry_path(entry.path);
  if (!path) return path.error();
  switch (entry.kind) {
    case PackageEntryKind::Special:
      return "the package holds a device or other special file: " + shown_path(entry.path);
    case PackageEntryKind::Directory:
      return std::nullopt;
    case PackageEntryKind::File:
      // An empty result here means a name like ".", the installation folder itself, which only a
      // directory entry may stand for.
      if (path.value().empty()) return "the package holds a file without a name";
      if (entry.size && *entry.size > limits.max_entry_bytes)
        return "the package holds an entry larger than the limit: " + shown_path(entry.path);
      return std::nullopt;
    case PackageEntryKind::Hardlink: {
      if (path.value().empty()) return "the package holds a link without a name";
      auto target = package_entry_path(entry.link_target);
      if (!target || target.value().empty())
        return "the package holds a hard link out of the installation folder: " + shown_path(entry.path);
      return std::nullopt;
    }
    case PackageEntryKind::Symlink: {
      if (path.value().empty()) return "the package holds a link without a name";
      const std::string out_text = "the package holds a link that points out of the installation folder: " +
                                   shown_path(entry.path);
      if (entry.link_target.empty() || entry.link_target.front() == '/') return out_text;
      for (char c : entry.link_target)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\') return out_text;
      // Resolved from the link's own folder, the target must stay inside the installation. A
      // ".." after a name could climb back out of another link's target, so ".." may only lead.
      auto depth = static_cast<long>(parts_of(path.value()).size()) - 1;
      bool named = false;
      // `depth` starts as the number of folders above the link. For "a/b/up" it is 2, so "../../x"
      // brings it to 0 and passes, while "../../../x" reaches -1 and is refused. "x/../y" is
      // refused for its late "..".
      for (auto part : parts_of(entry.link_target)) {
        if (part == "..") {
          if (named || --depth < 0) return out_text;
        } else {
          named = true;
        }
      }
      return std::nullopt;
    }
  }
  return "the package holds an entry of an unknown kind";
}

Outcome<std::string> PackageEntryCheck::admit(const PackageEntry& entry) {
  using R = Outcome<std::string>;
  // Counted before anything else, so refused entries and repeated directories use up the limit
  // too.
  if (++entries_ > limits_.max_entries) return R::failure("the update package holds more entries than the limit");
  if (auto refusal = package_entry_refusal(entry, limits_)) return R::failure(*refusal);
  // package_entry_refusal has already turned away a path that does not normalize, so value() has
  // something to return here.
  std::string inside = package_entry_path(entry.path).value();
  // The folder itself is not recorded in made_, so it may come more than once.
  if (inside.empty()) return inside;
  if (entry.kind == PackageEntryKind::Hardlink) {
    // Looked up in normalized form, as the keys of made_ are: a target "./a//b" finds the entry
    // "a/b".
    auto target = made_.find(package_entry_path(entry.link_target).value());
    if (target == made_.end() || target->second != PackageEntryKind::File)
      return R::failure("the package holds a hard link to something other than an earlier file: " +
                        shown_path(entry.path));
  }
  // What a hard link makes is one more name of a file.
  auto made = entry.kind == PackageEntryKind::Hardlink ? PackageEntryKind::File : entry.kind;
  // try_emplace leaves an existing record as it is, so at->second is the kind the earlier entry
  // made. Only a directory repeated as a directory gets past the next test.
  auto [at, fresh] = made_.try_emplace(inside, made);
  // A later entry of the same name would replace what was checked and written before.
  if (!fresh && !(entry.kind == PackageEntryKind::Directory && at->second == PackageEntryKind::Directory))
    return R::failure("the package holds " + inside.substr(0, 120) + " twice");
  // The sum grows inside the condition; an entry whose header gives no size adds nothing.
  if (entry.size && (total_bytes_ += *entry.size) > limits_.max_total_bytes)
    return R::failure("the update package unpacks to more than the limit");
  return inside;
}

}  // namespace vemora
