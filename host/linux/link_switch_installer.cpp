#include "linux/link_switch_installer.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "linux/package_unpacker.h"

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

// Makes `link` point at `target` in one step: a fresh link beside it, renamed over it.
std::optional<std::string> switch_link(const std::string& link, const std::string& target) {
  std::string fresh = parent_of(link) + "/." + name_of(link) + "-" + std::to_string(getpid());
  unlink(fresh.c_str());
  if (symlink(target.c_str(), fresh.c_str()) != 0) return system_text("the new link could not be made");
  if (rename(fresh.c_str(), link.c_str()) != 0) {
    std::string failure = system_text("the new link could not be put in place");
    unlink(fresh.c_str());
    return failure;
  }
  return std::nullopt;
}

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

std::optional<std::string> LinkSwitchInstaller::install(std::span<const std::uint8_t> package,
                                                        const std::string& version) {
  if (auto refusal = installable()) return refusal;
  const std::string versions = layout_->root + "/versions";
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
  bool placed = false;
  for (int n = 2; n < 100 && !placed; ++n) {
    if (renameat2(AT_FDCWD, incoming.c_str(), AT_FDCWD, (versions + "/" + name).c_str(), RENAME_NOREPLACE) == 0) {
      placed = true;
    } else if (errno == EEXIST || errno == ENOTEMPTY) {
      name = version + "-" + std::to_string(n);
    } else {
      return fail(system_text("the update's folder could not be named"));
    }
  }
  if (!placed) return fail("the update's folder could not be named: too many copies of " + version);
  incoming = versions + "/" + name;

  const std::string current = layout_->root + "/current";
  auto before = link_target(current);
  if (auto failure = switch_link(current, "versions/" + name)) return fail(*failure);
  // Going back is a convenience: the update stands even if this link cannot be made.
  if (before) switch_link(layout_->root + "/previous", *before);
  return std::nullopt;
}

}  // namespace vemora
