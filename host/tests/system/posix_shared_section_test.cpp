/*
 * Tries PosixSharedSections on real POSIX shared memory: naming, opening, mapping, the check of
 * owner and mode, access to an object that shrinks, and the check for an abandoned one. TestObject
 * creates the object under a name of this process, and the sections are then given that name in
 * place of the usual one. A handle is used here as a file descriptor too, which lets the tests
 * look at its flags or change the object's size behind the view.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "core/vmic/vmic_ring.h"
#include "linux/posix_shared_section.h"

using namespace vemora;

namespace {

// A shared-memory object of `length` bytes, removed at the end of the test.
class TestObject {
 public:
  // The process id in the name keeps test programs running at the same time apart. The object
  // lives on under its name after the descriptor is closed, and ftruncate fills it with zeros.
  explicit TestObject(off_t length) : name_("/vemora_section_test_" + std::to_string(getpid())) {
    int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, length), 0);
    close(fd);
  }
  ~TestObject() { shm_unlink(name_.c_str()); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

}  // namespace

TEST(PosixSharedSections, TheWindowsNameStandsForAnObjectUnlessOverridden) {
  // The part up to the backslash is dropped and a slash put in front, the form shm_open expects. A
  // name given to the constructor wins over the one asked for.
  EXPECT_EQ(PosixSharedSections().object_name("Global\\vemora_vmic_ring"), "/vemora_vmic_ring");
  EXPECT_EQ(PosixSharedSections("/other").object_name("Global\\vemora_vmic_ring"), "/other");
}

TEST(PosixSharedSections, AMissingObjectGivesTheSystemErrorInWindowsForm) {
  PosixSharedSections sections("/vemora_section_test_absent");
  auto opened = sections.open(k_vmic_section_name);
  EXPECT_FALSE(is_valid_section(opened.handle));
  // The low 16 bits of the code hold 2, the number of ENOENT, and the message is the system's text
  // for it.
  EXPECT_EQ(opened.error, "Error { code: HRESULT(0x80070002), message: \"No such file or directory\" }");
}

TEST(PosixSharedSections, AShortObjectIsNotMappedAndAWholeOneIsSharedBothWays) {
  {
    // One byte too short. Opening and asking the size still work and the refusal comes from map(),
    // so a caller must check its result for null.
    TestObject shorter(VMIC_RING_BYTES - 1);
    PosixSharedSections sections(shorter.name());
    auto opened = sections.open(k_vmic_section_name);
    ASSERT_TRUE(is_valid_section(opened.handle));
    EXPECT_EQ(sections.size(opened.handle), VMIC_RING_BYTES - 1);
    EXPECT_EQ(sections.map(opened.handle, VMIC_RING_BYTES), nullptr);
    sections.close(opened.handle);
  }
  TestObject whole(VMIC_RING_BYTES);
  PosixSharedSections sections(whole.name());
  auto a = sections.open(k_vmic_section_name);
  auto b = sections.open(k_vmic_section_name);
  ASSERT_TRUE(is_valid_section(a.handle) && is_valid_section(b.handle));
  // Close-on-exec is what keeps the descriptor from a program started by this one.
  EXPECT_TRUE(fcntl(static_cast<int>(a.handle), F_GETFD) & FD_CLOEXEC) << "not inherited by children";
  auto* va = sections.map(a.handle, VMIC_RING_BYTES);
  auto* vb = sections.map(b.handle, VMIC_RING_BYTES);
  ASSERT_NE(va, nullptr);
  ASSERT_NE(vb, nullptr);
  // Written through one view and read through the other, so both must show the same memory. The
  // last slot is used to reach the far end of the mapping.
  VmicRingView(va).store_write_pos(123456789);
  VmicRingView(va).store_slot(VMIC_RING_SLOTS - 1, 0.5f);
  EXPECT_EQ(VmicRingView(vb).write_pos(), 123456789u);
  EXPECT_EQ(VmicRingView(vb).slot(VMIC_RING_SLOTS - 1), 0.5f);
  sections.unmap(va, VMIC_RING_BYTES);
  sections.unmap(vb, VMIC_RING_BYTES);
  sections.close(a.handle);
  sections.close(b.handle);
}

// open() succeeds in each of these cases. The judgement comes from foreign_access(), which gives
// nullopt for an acceptable object and the reason otherwise, so a caller has to ask it before
// relying on the contents.
TEST(PosixSharedSections, OnlyAnObjectOfThisUserThatNobodyElseMayWriteIsTrusted) {
  TestObject object(VMIC_RING_BYTES);
  // Linux shows shared-memory objects as files under /dev/shm, so owner and mode can be changed by
  // path.
  const std::string path = "/dev/shm" + object.name();
  PosixSharedSections sections(object.name());
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    std::optional<std::string> refusal;
  };
  const uid_t me = geteuid();
  // Only needs to be a number other than this user's; no such account has to exist.
  const uid_t other = me + 4321;
  const Case cases[] = {
      {"ours, private", me, 0600, std::nullopt},
      {"ours, readable by others", me, 0644, std::nullopt},
      {"ours, writable by all", me, 0666, "the section is writable by group or others (mode 0666)"},
      {"ours, writable by the group", me, 0620, "the section is writable by group or others (mode 0620)"},
      {"another user's", other, 0600,
       "the section is owned by uid " + std::to_string(other) + ", not by this user (uid " + std::to_string(me) + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // GTEST_SKIP leaves the whole test, not just this round. The foreign owner is the last case,
    // so the others have run by then.
    if (c.owner != me && me != 0) GTEST_SKIP() << "giving an object away needs root";
    // A group of -1 leaves the group as it is.
    ASSERT_EQ(chown(path.c_str(), c.owner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    auto opened = sections.open(k_vmic_section_name);
    ASSERT_TRUE(is_valid_section(opened.handle));
    EXPECT_EQ(sections.foreign_access(opened.handle), c.refusal);
    sections.close(opened.handle);
  }
}

// Touching a mapped page that lies past the end of its object raises SIGBUS, which by default ends
// the process. guarded() must turn that into false.
TEST(PosixSharedSections, AnObjectThatShrinksUnderItsViewFaultsIntoFalseNotSigbus) {
  TestObject object(VMIC_RING_BYTES);
  PosixSharedSections sections(object.name());
  auto opened = sections.open(k_vmic_section_name);
  ASSERT_TRUE(is_valid_section(opened.handle));
  auto* view = sections.map(opened.handle, VMIC_RING_BYTES);
  ASSERT_NE(view, nullptr);
  // Starts at 1 so that the 0 read from the new, zero-filled object shows that the work really
  // ran.
  std::uint64_t seen = 1;
  EXPECT_TRUE(sections.guarded([&] { seen = VmicRingView(view).read_pos(); }));
  EXPECT_EQ(seen, 0u);

  // The mapping keeps its address and length, but no page of it is backed by the object any more.
  ASSERT_EQ(ftruncate(static_cast<int>(opened.handle), 0), 0);
  bool finished = false;
  EXPECT_FALSE(sections.guarded([&] {
    VmicRingView(view).store_slot(VMIC_RING_SLOTS - 1, 0.5f);
    // Reached only if the store above returns, so it tells a stopped access from one that was
    // silently passed over.
    finished = true;
  }));
  EXPECT_FALSE(finished) << "the access stopped at the fault";
  // The handler stays in place for the next fault, and guarded work after it runs normally.
  EXPECT_FALSE(sections.guarded([&] { seen = VmicRingView(view).write_pos(); }));
  // With its size back, the same view is readable again without a new map().
  ASSERT_EQ(ftruncate(static_cast<int>(opened.handle), static_cast<off_t>(VMIC_RING_BYTES)), 0);
  EXPECT_TRUE(sections.guarded([&] { seen = VmicRingView(view).write_pos(); }));
  sections.unmap(view, VMIC_RING_BYTES);
  sections.close(opened.handle);
}

TEST(PosixSharedSections, ASectionIsAbandonedOnceNobodyHoldsItsLockOrItsNameIsGone) {
  TestObject object(VMIC_RING_BYTES);
  PosixSharedSections sections(object.name());
  auto opened = sections.open(k_vmic_section_name);
  ASSERT_TRUE(is_valid_section(opened.handle));
  EXPECT_TRUE(sections.abandoned(opened.handle)) << "no driver holds it";

  // The stand-in's lock: a write lock on the first byte, held by its open file.
  int driver = shm_open(object.name().c_str(), O_RDWR, 0);
  ASSERT_GE(driver, 0);
  // Zeroed as a whole because the OFD commands require l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  ASSERT_EQ(fcntl(driver, F_OFD_SETLK, &lock), 0);
  EXPECT_FALSE(sections.abandoned(opened.handle));
  EXPECT_FALSE(sections.abandoned(opened.handle)) << "asking takes no lock";
  // Removed while still held: the name leads elsewhere now.
  shm_unlink(object.name().c_str());
  // The driver's lock is still held, so this answer can come only from the name being gone.
  EXPECT_TRUE(sections.abandoned(opened.handle));
  close(driver);
  sections.close(opened.handle);
}
