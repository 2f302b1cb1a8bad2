#include "linux/link_switch_installer.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "linux/package_unpacker.h"
#include "linux/unnamed_package_file.h"

namespace vemora {

namespace {

std::string parent_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool is_link(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> link_target(const std::string& path) {
  std::vector<char> buffer(4096);
  ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// Removes a folder of our own making, without following any link inside it.
void remove_tree(const std::string& path) {
  nftw(
      path.c_str(),
      [](const char* p, const struct stat*, int type, FTW*) {
        if (type == FTW_DP) rmdir(p);
        else unlink(p);
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}

std::string system_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

std::string fresh_link_prefix(const std::string& link) { return parent_of(link) + "/." + name_of(link) + "-"; }

// Makes `link` point at `target` in one step: a fresh link beside it, renamed over it.
std::optional<std::string> switch_link(const std::string& link, const std::string& target) {
  std::string fresh = fresh_link_prefix(link) + std::to_string(getpid());
  unlink(fresh.c_str());
  if (symlink(target.c_str(), fresh.c_str()) != 0) return system_text("the new link could not be made");
  if (rename(fresh.c_str(), link.c_str()) != 0) {
    std::string failure = system_text("the new link could not be put in place");
    unlink(fresh.c_str());
    return failure;
  }
  return std::nullopt;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The versions folder held by one install at a time, also across processes.
class InstallationLock {
 public:
  explicit InstallationLock(const std::string& versions)
      : fd_(open(versions.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~InstallationLock() {
    if (fd_ >= 0) close(fd_);
  }
  InstallationLock(const InstallationLock&) = delete;
  InstallationLock& operator=(const InstallationLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

}  // namespace

std::optional<InstallationLayout> running_installation() {
  auto exe = link_target("/proc/self/exe");
  if (!exe || exe->empty() || exe->front() != '/') return std::nullopt;
  std::string version_folder = parent_of(*exe);
  std::string versions = parent_of(version_folder);
  if (name_of(versions) != "versions") return std::nullopt;
  std::string root = parent_of(versions);
  if (!is_link(root + "/current")) return std::nullopt;
  return InstallationLayout{root, name_of(*exe)};
}

std::string current_program(const InstallationLayout& layout) {
  return layout.root + "/current/" + layout.program;
}

std::optional<std::string> LinkSwitchInstaller::installable() {
  if (!layout_)
    return "this copy of the program cannot update itself: it does not run from an installation "
           "(ROOT/versions/VERSION/ with the link ROOT/current)";
  if (access((layout_->root + "/versions").c_str(), W_OK) != 0)
    return system_text(("the installation folder " + layout_->root + "/versions cannot be written").c_str());
  return std::nullopt;
}

Outcome<std::unique_ptr<PackageFile>> LinkSwitchInstaller::new_package_file() {
  if (auto refusal = installable()) return Outcome<std::unique_ptr<PackageFile>>::failure(*refusal);
  return unnamed_package_file(layout_->root + "/versions");
}

void LinkSwitchInstaller::clear_leftovers() {
  if (!layout_) return;
  InstallationLock lock(layout_->root + "/versions");
  if (lock.held()) clear_leftovers_locked();
}

// An install that was killed is finished or undone as its journal says; then what it made on the
// way goes: half-unpacked folders, package files that had their name for a moment, fresh links.
void LinkSwitchInstaller::clear_leftovers_locked() {
  const std::string root = layout_->root, versions = root + "/versions";
  const std::string journal = root + "/.installing";
  if (auto entry = link_target(journal)) {
    auto space = entry->find(' ');
    std::string placed = entry->substr(0, space);
    std::optional<std::string> before;
    if (space != std::string::npos) before = entry->substr(space + 1);
    auto current = link_target(root + "/current");
    auto previous = link_target(root + "/previous");
    if (current == placed) {
      if (before && previous != before) switch_link(root + "/previous", *before);
    } else if (starts_with(placed, "versions/") && placed.find('/', 9) == std::string::npos && placed.size() > 9 &&
               placed != previous) {
      remove_tree(root + "/" + placed);
    }
    unlink(journal.c_str());
  }
  for (const auto& link : {root + "/current", root + "/previous", journal}) {
    std::string prefix = name_of(fresh_link_prefix(link));
    for (const auto& name : names_in(root))
      if (starts_with(name, prefix) && is_link(root + "/" + name)) unlink((root + "/" + name).c_str());
  }
  for (const auto& name : names_in(versions)) {
    std::string path = versions + "/" + name;
    if (starts_with(name, ".incoming-"))
      remove_tree(path);
    else if (starts_with(name, ".package-"))
      unlink(path.c_str());
  }
}

std::optional<std::string> LinkSwitchInstaller::install(PackageFile& package, const std::string& version) {
  if (auto refusal = installable()) return refusal;
  const std::string root = layout_->root, versions = root + "/versions";
  InstallationLock lock(versions);
  if (!lock.held()) return "another program is installing an update into " + root;
  clear_leftovers_locked();
  // Private until it is complete; the hidden name keeps it apart from finished folders.
  std::string incoming = versions + "/.incoming-XXXXXX";
  if (!mkdtemp(incoming.data())) return system_text("the update's folder could not be made");

  auto fail = [&incoming](std::string why) -> std::optional<std::string> {
    remove_tree(incoming);
    return why;
  };
  if (auto refusal = unpack_package(package, incoming, limits_)) return fail(*refusal);
  struct stat program{};
  std::string program_path = incoming + "/" + layout_->program;
  if (lstat(program_path.c_str(), &program) != 0 || !S_ISREG(program.st_mode) || !(program.st_mode & S_IXUSR))
    return fail("the update package holds no program " + layout_->program);

  // A release installed before (and perhaps in use) keeps its folder; this one takes the next name.
  std::string name = version;
  struct stat taken{};
  for (int n = 2; lstat((versions + "/" + name).c_str(), &taken) == 0; ++n) {
    if (n == 100) return fail("the update's folder could not be named: too many copies of " + version);
    name = version + "-" + std::to_string(n);
  }

  // What a kill from here on leaves is finished or undone at the next install or start, as the
  // journal says: the folder that is to become current, and what current was.
  const std::string current = root + "/current", journal = root + "/.installing";
  const std::string placed = "versions/" + name;
  auto before = link_target(current);
  if (auto failure = switch_link(journal, before ? placed + " " + *before : placed)) return fail(*failure);
  if (renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, (root + "/" + placed).c_str(), RENAME_NOREPLACE) != 0) {
    std::string failure = system_text("the update's folder could not be named");
    unlink(journal.c_str());
    return fail(failure);
  }
  incoming = root + "/" + placed;
  if (auto failure = switch_link(current, placed)) {
    unlink(journal.c_str());
    return fail(*failure);
  }
  // Going back is a convenience: the update stands even if this link cannot be made.
  if (before) switch_link(root + "/previous", *before);
  unlink(journal.c_str());
  return std::nullopt;
}

}  // namespace vemora
