/*
 * Streams a tar out of a PackageFile through libarchive and writes its entries to disk one by one.
 * Each header becomes a PackageEntry that the check must admit before the entry's path, hardlink
 * target and mode are rewritten and its data copied. The first failure returns its text at once
 * and leaves what was already written in place; an empty result means that the whole archive was
 * unpacked.
 */
#include "linux/package_unpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace vemora {

namespace {

struct ArchiveReader {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct ArchiveWriter {
  void operator()(archive* a) const { archive_write_free(a); }
};

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

PackageEntryKind kind_of(archive_entry* entry) {
  // Asked before the file type, because an entry with a hardlink target may also call itself a
  // regular file.
  if (archive_entry_hardlink(entry)) return PackageEntryKind::Hardlink;
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG: return PackageEntryKind::File;
    case AE_IFDIR: return PackageEntryKind::Directory;
    case AE_IFLNK: return PackageEntryKind::Symlink;
    default: return PackageEntryKind::Special;
  }
}

// Feeds libarchive from the package file, a block at a time.
struct PackageSource {
  PackageFile& file;
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(64 * 1024);
  // Set only when the package file itself fails, which tells that apart from bytes that are not a
  // tar.
  std::string failure;

  static la_ssize_t read(archive* a, void* self, const void** buffer) {
    auto& source = *static_cast<PackageSource*>(self);
    auto n = source.file.read(source.offset, source.block);
    if (!n) {
      source.failure = n.error();
      archive_set_error(a, EIO, "%s", source.failure.c_str());
      return -1;
    }
    // Moves by what was really read, so a short read is fine: after 1000 bytes into the 65536-byte
    // block, the next call starts 1000 further on. A count of 0 tells libarchive that the file has
    // ended.
    source.offset += n.value();
    *buffer = source.block.data();
    return static_cast<la_ssize_t>(n.value());
  }
};

}  // namespace

std::optional<std::string> unpack_package(PackageFile& package, const std::string& folder, const UnpackLimits& limits) {
  // The secure-symlink check looks at every part of the written paths, the folder's own too.
  std::unique_ptr<char, decltype(&free)> real(realpath(folder.c_str(), nullptr), &free);
  if (!real) return "the update cannot be unpacked: its folder is missing";
  const std::string base = real.get();

  std::unique_ptr<archive, ArchiveReader> in(archive_read_new());
  std::unique_ptr<archive, ArchiveWriter> out(archive_write_disk_new());
  if (!in || !out) return "the update cannot be unpacked: out of memory";
  archive_read_support_filter_gzip(in.get());
  archive_read_support_filter_xz(in.get());
  archive_read_support_filter_zstd(in.get());
  archive_read_support_filter_bzip2(in.get());
  archive_read_support_format_tar(in.get());
  // PERM applies the modes set below without the umask. libarchive's option against absolute paths
  // has to stay out, since each path is made absolute under base.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_NO_OVERWRITE | ARCHIVE_EXTRACT_TIME |
                                                ARCHIVE_EXTRACT_PERM);
  PackageSource source{package};
  if (archive_read_open(in.get(), &source, nullptr, &PackageSource::read, nullptr) != ARCHIVE_OK) {
    if (!source.failure.empty()) return "the update package could not be read: " + source.failure;
    return "the update package is not a compressed tar: " + archive_text(in.get());
  }

  PackageEntryCheck check(limits);
  archive_entry* entry = nullptr;
  while (true) {
    int r = archive_read_next_header(in.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    // libarchive's codes fall as they get worse (WARN is -20, FAILED -25, FATAL -30), so this
    // stops on failures and lets warnings pass.
    if (r < ARCHIVE_WARN) return "the update package is damaged: " + archive_text(in.get());
    PackageEntry checked;
    const char* name = archive_entry_pathname(entry);
    checked.path = name ? name : "";
    checked.kind = kind_of(entry);
    // This size is only what the header claims; the bytes that arrive are counted below.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0)
      checked.size = static_cast<std::uint64_t>(archive_entry_size(entry));
    if (checked.kind == PackageEntryKind::Hardlink) checked.link_target = archive_entry_hardlink(entry);
    if (checked.kind == PackageEntryKind::Symlink && archive_entry_symlink(entry))
      checked.link_target = archive_entry_symlink(entry);
    auto admitted = check.admit(checked);
    if (!admitted) return admitted.error();
    const std::string& inside = admitted.value();
    if (inside.empty()) continue;  // the folder itself

    archive_entry_set_pathname(entry, (base + "/" + inside).c_str());
    // libarchive would look up a relative hardlink target from the working directory, so it gets
    // the base too. A symlink's target stays as stored.
    if (checked.kind == PackageEntryKind::Hardlink)
      archive_entry_set_hardlink(entry, (base + "/" + package_entry_path(checked.link_target).value()).c_str());
    mode_t perm = archive_entry_perm(entry);
    // A file stored as 06775 becomes 0755 and one stored as 0444 becomes 0644. Folders get 0755
    // whatever they stored, so later entries can be written into them.
    archive_entry_set_perm(entry, checked.kind == PackageEntryKind::Directory ? 0755 : ((perm & 0755) | 0600));
    if (archive_write_header(out.get(), entry) < ARCHIVE_WARN)
      return "the update package could not be unpacked: " + archive_text(out.get());

    std::uint64_t written = 0;
    while (true) {
      const void* block;
      size_t size;
      la_int64_t offset;
      int d = archive_read_data_block(in.get(), &block, &size, &offset);
      if (d == ARCHIVE_EOF) break;
      if (d < ARCHIVE_WARN) return "the update package is damaged: " + archive_text(in.get());
      written += size;
      // Tested before the block is written: with a limit of 100 bytes and two blocks of 64, the
      // second makes 128 and never reaches the disk.
      if (written > limits.max_entry_bytes) return "the update package holds an entry larger than the limit";
      if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_WARN)
        return "the update package could not be unpacked: " + archive_text(out.get());
    }
    if (archive_write_finish_entry(out.get()) < ARCHIVE_WARN)
      return "the update package could not be unpacked: " + archive_text(out.get());
  }
  // Closing applies what libarchive put off for folders, such as times that later files inside
  // would change. Left to the destructor, a failure here would go unseen.
  if (archive_write_close(out.get()) < ARCHIVE_WARN)
    return "the update package could not be unpacked: " + archive_text(out.get());
  return std::nullopt;
}

}  // namespace vemora
