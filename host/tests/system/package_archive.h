/*
 * Turns a list of entries into the bytes of a gzip-compressed tar, in memory. The entries are
 * written in the order given, with no check that paths, links or types make sense together, so a
 * test can put a link before its target or the same path twice.
 */
#pragma once
// Update packages for tests, written with libarchive: any entry a hostile package could hold.
#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemora::testing {

struct TarEntry {
  std::string path;
  mode_t type = AE_IFREG;
  std::string content;
  std::string link;                        // symlink target, or hard-link target when `hardlink`
  bool hardlink = false;
  mode_t perm = 0644;
  std::optional<std::int64_t> size;        // the header's size, when not the content's
};

inline std::vector<std::uint8_t> tar_gz(const std::vector<TarEntry>& entries) {
  // libarchive writes into this fixed block of 64 MiB and keeps the count in `used`, so the vector
  // must not be resized before the archive is closed.
  std::vector<std::uint8_t> out(64 << 20);
  size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, e.perm);
    if (e.type == AE_IFLNK) archive_entry_set_symlink(entry, e.link.c_str());
    // A hard link keeps the type AE_IFREG; the link target alone makes it one.
    if (e.hardlink) archive_entry_set_hardlink(entry, e.link.c_str());
    if (e.type == AE_IFCHR) archive_entry_set_rdev(entry, makedev(1, 3));
    // The header's size can be set apart from the content, so an entry may claim more or less than
    // it brings.
    archive_entry_set_size(entry, e.size.value_or(static_cast<std::int64_t>(e.content.size())));
    archive_write_header(a, entry);
    if (!e.content.empty()) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  // Closing writes the end of the tar and flushes the compressor. Only then is `used` final and
  // the vector cut to it.
  archive_write_close(a);
  archive_write_free(a);
  out.resize(used);
  return out;
}

}  // namespace vemora::testing
