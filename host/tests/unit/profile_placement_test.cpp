#include <gtest/gtest.h>

#include "core/services/profile_placement.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;

namespace {

// A profile folder on a disk with `room` bytes free; its storage's logs hold `logs` bytes.
struct Folder : ProfileFolder {
  std::uint64_t room = 0;
  std::uint64_t logs = 0;
  std::optional<std::string> copy;
  std::vector<std::string> acts;
  bool takes(std::uint64_t bytes) override {
    acts.push_back("takes " + std::to_string(bytes));
    return bytes <= room;
  }
  std::uint64_t storage_log_bytes() override { return logs; }
  std::optional<std::string> copy_to_memory() override {
    acts.push_back("copy");
    return copy;
  }
};

struct Case {
  const char* name;
  std::uint64_t room;
  std::uint64_t logs;
  std::optional<std::string> copy;
  ProfilePlace place;
  std::string folder;
  std::vector<std::string> acts;
  std::vector<std::string> log;
};

constexpr std::uint64_t k_mib = 1u << 20;

TEST(ProfilePlacement, AFolderWithoutRoomToOpenTheStorageIsNotGivenToTheEngine) {
  const std::string in_memory = "/run/user/0/vemora-profile-x1";
  const std::vector<Case> cases = {
      {"room for the logs and the opening", 3 * k_mib, 2 * k_mib, in_memory, ProfilePlace::Disk, "",
       {"takes 3145728"}, {}},
      // The engine rewrites its logs as it opens the storage: a disk with room for the opening
      // alone is not enough.
      {"room for the opening only", 2 * k_mib, 2 * k_mib, in_memory, ProfilePlace::MemoryCopy, in_memory,
       {"takes 3145728", "copy"},
       {"[profile] the profile folder cannot take 3145728 bytes: this run keeps what pages store in memory, and the "
        "folder as it is"}},
      {"a full disk whose storage cannot be copied", 0, 0, std::nullopt, ProfilePlace::OffTheRecord, "",
       {"takes 1048576", "copy"},
       {"[profile] the profile folder cannot take 1048576 bytes, and its storage cannot be copied to memory: this run "
        "starts without it"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    folder.room = c.room;
    folder.logs = c.logs;
    folder.copy = c.copy;
    RecordingLog log;
    ProfilePlacement placement(folder, log);
    auto choice = placement.choose();
    EXPECT_EQ(choice.place, c.place);
    EXPECT_EQ(choice.folder, c.folder);
    EXPECT_EQ(folder.acts, c.acts);
    EXPECT_EQ(log.lines(), c.log);
  }
}

TEST(ProfilePlacement, ChangesAreKeptOnlyOnADiskThatTakesThemNow) {
  Folder folder;
  folder.room = 2 * k_mib;
  RecordingLog log;
  ProfilePlacement placement(folder, log);
  ASSERT_EQ(placement.choose().place, ProfilePlace::Disk);
  EXPECT_TRUE(placement.keeps_changes());
  // The disk fills while the program runs, and is freed again.
  folder.room = 1000;
  EXPECT_FALSE(placement.keeps_changes());
  folder.room = 2 * k_mib;
  EXPECT_TRUE(placement.keeps_changes());
  EXPECT_EQ(folder.acts.back(), "takes 65536");

  // A run kept in memory keeps nothing, whatever room the disk has later.
  for (auto copy : {std::optional<std::string>("/run/user/0/copy"), std::optional<std::string>()}) {
    Folder full;
    full.copy = copy;
    ProfilePlacement in_memory(full, log);
    in_memory.choose();
    full.room = 2 * k_mib;
    EXPECT_FALSE(in_memory.keeps_changes());
  }
}

}  // namespace
