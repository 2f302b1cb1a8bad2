/*
 * Keeps files as byte vectors in a map, so that code which creates, writes and removes files can
 * run without a disk. create_new hands out a File that writes straight into its map entry, and
 * at() and paths() show the result even while the file is open. Scripted errors are looked up at
 * each call, so a test may change the sets midway. Links live in their own set: they count for
 * existence, listing and removal, but have no size.
 */
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ports/downloads_folder.h"
#include "ports/folder_entries.h"
#include "ports/new_files.h"

namespace vemora {

// Files in memory. A path listed in `fail_create` cannot be created, one in `fail_remove` cannot be
// removed; while an operation's name ("write", "seek", "sync") is in `fail_ops`, it fails on every
// file. Links are entries that are no regular file.
class FakeWavFiles : public NewFiles, public FolderEntries {
 public:
  struct Content {
    std::vector<std::uint8_t> bytes;
    bool open = false;
  };

  Outcome<std::unique_ptr<WritableFile>> create_new(const std::string& path) override {
    if (files_.count(path)) return Outcome<std::unique_ptr<WritableFile>>::failure("File exists");
    if (fail_create.count(path)) return Outcome<std::unique_ptr<WritableFile>>::failure("Permission denied");
    auto& content = files_[path];
    content.open = true;
    // The handle refers to this map entry and to fail_ops. Entries of a std::map stay in place
    // when others come and go, so the handle is valid until this path is removed or the fake is
    // destroyed.
    return std::unique_ptr<WritableFile>(std::make_unique<File>(content, fail_ops));
  }

  bool exists(const std::string& path) override { return files_.count(path) > 0 || links_.count(path) > 0; }
  std::optional<std::uint64_t> regular_file_size(const std::string& path) override {
    auto f = files_.find(path);
    if (f == files_.end()) return std::nullopt;
    return f->second.bytes.size();
  }
  std::optional<std::string> remove(const std::string& path) override {
    if (fail_remove.count(path)) return "Permission denied";
    if (!files_.erase(path) && !links_.erase(path)) return "No such file or directory";
    return std::nullopt;
  }
  // Throws std::out_of_range when no file has this path, a link included.
  const Content& at(const std::string& path) const { return files_.at(path); }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& [p, c] : files_) out.push_back(p);
    for (const auto& p : links_) out.push_back(p);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Makes a file appear as if someone else had created it.
  void put(const std::string& path, std::vector<std::uint8_t> bytes = {}) { files_[path].bytes = std::move(bytes); }
  void put_link(const std::string& path) { links_.insert(path); }

  std::set<std::string> fail_create;
  std::set<std::string> fail_remove;
  std::set<std::string> fail_ops;

 private:
  class File : public WritableFile {
   public:
    File(Content& c, const std::set<std::string>& fail) : c_(c), fail_(fail) {}
    ~File() override { c_.open = false; }
    std::optional<std::string> write(std::span<const std::uint8_t> bytes) override {
      if (fail_.count("write")) return "No space left on device";
      // Grows only when the write passes the end: with 4 bytes and pos_ at 1, writing one byte
      // keeps the size at 4 and the tail intact. After a seek beyond the end, the gap is filled
      // with zeros.
      if (pos_ + bytes.size() > c_.bytes.size()) c_.bytes.resize(pos_ + bytes.size());
      std::copy(bytes.begin(), bytes.end(), c_.bytes.begin() + static_cast<std::ptrdiff_t>(pos_));
      pos_ += bytes.size();
      return std::nullopt;
    }
    std::optional<std::string> seek(std::uint64_t offset) override {
      if (fail_.count("seek")) return "Illegal seek";
      pos_ = offset;
      return std::nullopt;
    }
    std::optional<std::string> seek_end() override {
      if (fail_.count("seek")) return "Illegal seek";
      pos_ = c_.bytes.size();
      return std::nullopt;
    }
    std::optional<std::string> sync() override {
      if (fail_.count("sync")) return "Input/output error";
      return std::nullopt;
    }

   private:
    Content& c_;
    const std::set<std::string>& fail_;
    std::uint64_t pos_ = 0;
  };

  std::map<std::string, Content> files_;
  std::set<std::string> links_;
};

class FakeDownloadsFolder : public DownloadsFolder {
 public:
  explicit FakeDownloadsFolder(std::optional<std::string> folder) : folder_(std::move(folder)) {}
  Outcome<std::string> path() override {
    if (!folder_) return Outcome<std::string>::failure("no Downloads folder");
    return *folder_;
  }

 private:
  std::optional<std::string> folder_;
};

}  // namespace vemora
