/*
 * Drives the virtual display capture through its start, stop and get-frame commands, with a fake
 * display, encoder and clock but a real capture thread. Start spawns a thread that duplicates the
 * output, turns each picture into RGB, encodes it and puts it into a one-frame slot; get-frame
 * reads that slot, and stop sets a flag, joins the thread once it is past set-up and empties the
 * slot. Because the thread really runs, tests poll for a state or hold the thread at a chosen
 * step. Pixel conversion and the X authority lookup are tested alone at the end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/state_store.h"
#include "core/display/bgra_rows.h"
#include "core/display/display_capture_commands.h"
#include "core/display/display_capture_loop.h"
#include "core/display/x_authority.h"
#include "tests/fakes/fake_capture_clock.h"
#include "tests/fakes/fake_display_capture.h"
#include "tests/fakes/fake_thread_spawner.h"
#include "tests/fakes/recording_log.h"

using namespace vemora;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A reply with no value reads "null", which is how a successful start or stop looks.
std::string text_of(const Reply& r) { return r.ok ? r.body.json().dump() : "error: " + r.error_message(); }

// A frame as TransparentEncoder wrote it.
struct SeenFrame {
  std::uint32_t width = 0, height = 0;
  Bytes rgb;
};
// The frame begins with width and height as 4-byte little-endian numbers: 04 00 00 00 02 00 00 00
// is 4 by 2. Anything under 8 bytes, such as an empty slot, gives a 0 by 0 frame without pixels.
SeenFrame decode(const Bytes& b) {
  SeenFrame f;
  if (b.size() < 8) return f;
  for (int i = 0; i < 4; ++i) {
    f.width |= std::uint32_t(b[i]) << (8 * i);
    f.height |= std::uint32_t(b[4 + i]) << (8 * i);
  }
  f.rgb.assign(b.begin() + 8, b.end());
  return f;
}

// Polls every 2 ms for up to 20 seconds and returns false on timeout. The condition is run many
// times, so whatever it does, such as reading a frame, happens on each round.
template <typename Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

constexpr const char* k_exit = "[VirtualDisplay] capture loop exited: ";

struct CaptureCommands : testing::Test {
  FakeDisplayWorld world;
  TransparentEncoder encoder;
  RecordingLog log;
  FrameSlot slot;
  FakeCaptureClock clock;
  FakeThreadSpawner threads;
  // Holds the handle and the stop flag of the current capture, which start and stop share.
  VirtualDisplayState state;
  CommandBodies bodies;

  void SetUp() override {
    auto capture = [this](CaptureFlags& flags) {
      // Made on the capture thread and full of references to the fixture, so that thread must not
      // outlive it.
      DisplayCapturePorts ports{[this] { return world.find_device_name(); }, world, encoder, slot, log, clock};
      run_display_capture(flags, ports);
    };
    bind_display_capture_commands(bodies, std::make_shared<DisplayCaptureCommands>(threads, slot, capture), state);
  }
  // Ends a capture that a test left running before the fixture's members are destroyed.
  void TearDown() override { bodies.virtual_display_stop_capture(); }

  // A read leaves the frame in the slot but marks it as taken, which lets the capture encode the
  // next picture at once. Tests that need an untaken frame therefore look at the encoder instead.
  Bytes frame() {
    Reply r = bodies.virtual_display_get_frame();
    EXPECT_TRUE(r.ok && r.body.is_bytes());
    return r.body.is_bytes() ? r.body.bytes() : Bytes{};
  }
  std::string start() { return text_of(bodies.virtual_display_start_capture()); }
  std::string stop() { return text_of(bodies.virtual_display_stop_capture()); }
  // Waits for a frame whose first pixel is the colour.
  std::optional<SeenFrame> frame_of(FakeDisplayWorld::Colour c) {
    std::optional<SeenFrame> seen;
    eventually([&] {
      auto f = decode(frame());
      if (f.rgb.size() >= 3 && f.rgb[0] == c.r && f.rgb[1] == c.g && f.rgb[2] == c.b) seen = f;
      return seen.has_value();
    });
    return seen;
  }
  using Colour = FakeDisplayWorld::Colour;
  static Bytes rgb(Colour c) { return {c.r, c.g, c.b}; }
  static Bytes first_pixel(const Bytes& frame) {
    auto f = decode(frame);
    return f.rgb.size() >= 3 ? Bytes(f.rgb.begin(), f.rgb.begin() + 3) : Bytes{};
  }
  // A running capture whose slot holds `untaken`, encoded at once after the page took `taken`.
  bool untaken_frame_of(Colour taken, Colour untaken) {
    world.plug_in(":7", 2, 2);
    world.paint(taken);
    // Reading the first colour marks that frame as taken, so the second is encoded without the
    // clock moving.
    if (start() != "null" || !frame_of(taken)) return false;
    world.paint(untaken);
    // Asks the encoder and not the slot, as a read would take the frame. The list is not empty
    // here, since the first colour went through it.
    return eventually([&] { return encoder.encoded_firsts().back() == rgb(untaken); });
  }
  // Paints, and waits until the capture has the picture and has since waited for the next one
  // twice: it has decided about this one.
  bool paint_seen(Colour colour) {
    // Noted before painting, so that a delivery right after the paint is not missed.
    const int delivered = world.frames_delivered();
    world.paint(colour);
    if (!eventually([&] { return world.frames_delivered() > delivered; })) return false;
    const int waits = world.waits();
    return eventually([&] { return world.waits() >= waits + 2; });
  }
  // Keeps only the reasons for which loops ended, without the prefix; other log lines are dropped.
  std::vector<std::string> exits() {
    std::vector<std::string> out;
    for (auto& l : log.lines())
      if (l.starts_with(k_exit)) out.push_back(l.substr(std::string(k_exit).size()));
    return out;
  }
};

TEST_F(CaptureCommands, FramesFlowBetweenStartAndStopOnly) {
  world.plug_in(":7", 4, 2);
  EXPECT_TRUE(frame().empty());
  EXPECT_EQ(stop(), "null");  // nothing running
  world.paint({0x30, 0x20, 0x10});
  EXPECT_EQ(start(), "null");
  // A start while a capture runs succeeds and does nothing; the single thread name below proves
  // it.
  EXPECT_EQ(start(), "null");
  auto first = frame_of({0x30, 0x20, 0x10});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 4u);
  EXPECT_EQ(first->height, 2u);
  Bytes painted;
  // Eight pixels for 4 by 2, each in RGB order with no row gaps.
  for (int i = 0; i < 8; ++i) painted.insert(painted.end(), {0x30, 0x20, 0x10});
  EXPECT_EQ(first->rgb, painted);
  world.paint({0x01, 0x02, 0x03});
  EXPECT_TRUE(frame_of({0x01, 0x02, 0x03}));
  EXPECT_EQ(threads.names(), std::vector<std::string>{"vemora-display-capture"});
  EXPECT_EQ(stop(), "null");
  // The thread was joined before the slot was emptied: nothing arrives any more.
  world.paint({0x09, 0x09, 0x09});
  EXPECT_TRUE(frame().empty());
  EXPECT_TRUE(exits().empty());
  EXPECT_EQ(stop(), "null");
}

TEST_F(CaptureCommands, StopEmptiesTheSlotOnlyAfterTheThreadEnded) {
  world.plug_in(":7", 2, 2);
  world.paint({0x01, 0x01, 0x01});
  EXPECT_EQ(start(), "null");
  ASSERT_TRUE(frame_of({0x01, 0x01, 0x01}));
  // The next frame is held inside the encoder while the stop runs.
  encoder.hold();
  world.paint({0x02, 0x02, 0x02});
  // The thread now sits inside the encoder and cannot end, so the stop below has to wait in its
  // join.
  ASSERT_TRUE(eventually([&] { return encoder.held(); }));
  auto stopping = std::async(std::launch::async, [&] { return stop(); });
  // From here the stop is under way: its flag is set and the thread is still held.
  ASSERT_TRUE(eventually([&] { return state.flags->stop.load(); }));
  // An emptying before the join would show here at once; the join keeps the frame in place.
  const auto window = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < window && !frame().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  encoder.release();
  EXPECT_EQ(stopping.get(), "null");
  // The held frame was finished after the flag was set; emptying after the join removes that one
  // too.
  EXPECT_TRUE(frame().empty());
}

TEST_F(CaptureCommands, StopDoesNotWaitForASlowSetUp) {
  world.plug_in(":7", 2, 2);
  world.paint({0x21, 0x22, 0x23});
  // Set-up may take long in the system, so a stop during it must return without a join and leave
  // the thread to end by itself.
  world.hold_next_duplication();
  EXPECT_EQ(start(), "null");
  ASSERT_TRUE(eventually([&] { return world.duplication_held(); }));
  auto stopping = std::async(std::launch::async, [&] { return stop(); });
  const bool returned = eventually([&] { return stopping.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  // Read before the release: true here means that the stop returned while the set-up was still
  // stuck.
  const bool still_held = world.duplication_held();
  // Comes before the assertion, because a stop that did wait could otherwise never finish, and its
  // future would block the test on the way out.
  world.release_duplication();
  ASSERT_TRUE(returned) << "the stop waited for the set-up";
  EXPECT_TRUE(still_held);
  EXPECT_EQ(stopping.get(), "null");
  // Once its step is done the thread ends on its own, with no frame, no line and nothing left.
  ASSERT_TRUE(eventually([&] { return threads.running() == 0; }));
  // The late thread gave back what its set-up had created.
  EXPECT_EQ(world.live_objects(), 0);
  EXPECT_TRUE(encoder.encoded_firsts().empty());
  EXPECT_TRUE(frame().empty());

  // A new capture runs while a stopped one is still setting up; the stopped one stays stopped.
  world.hold_next_duplication();
  EXPECT_EQ(start(), "null");
  ASSERT_TRUE(eventually([&] { return world.duplication_held(); }));
  EXPECT_EQ(stop(), "null");
  EXPECT_EQ(start(), "null");
  EXPECT_TRUE(frame_of({0x21, 0x22, 0x23}));
  // One is the stopped capture stuck in set-up, the other the new one. Each has its own flag, so
  // the second start does not revive the first.
  EXPECT_EQ(threads.running(), 2);
  world.release_duplication();
  ASSERT_TRUE(eventually([&] { return threads.running() == 1; })) << "the stopped capture went on";
  EXPECT_EQ(encoder.encoded_firsts().size(), 1u) << "the stopped capture encoded a frame";
  EXPECT_EQ(stop(), "null");
  // No polling needed: this capture was past its set-up, so the stop joined it.
  EXPECT_EQ(threads.running(), 0);
  EXPECT_EQ(world.live_objects(), 0);
  EXPECT_TRUE(frame().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(CaptureCommands, AnUntakenFrameGivesWayToTheNewestPictureAfterOneFrameInterval) {
  // The colours differ only in red, which is enough to tell the frames apart by their first pixel.
  const Colour a{0x0A, 0, 0}, b{0x0B, 0, 0}, c{0x0C, 0, 0}, d{0x0D, 0, 0}, e{0x0E, 0, 0};
  ASSERT_TRUE(untaken_frame_of(a, b));
  // While b is younger than a frame interval, c and d wait.
  clock.advance(k_frame_interval - std::chrono::milliseconds(1));
  ASSERT_TRUE(paint_seen(c));
  ASSERT_TRUE(paint_seen(d));
  // Holds a and b at this point, the base for the counts below.
  const auto held_back = encoder.encoded_firsts();
  EXPECT_EQ(held_back.back(), rgb(b)) << "a picture was encoded while the untaken frame was young";
  // Once b is a frame interval old, the newest picture takes its place without a read, and the
  // first read after the change shows it.
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(eventually([&] { return encoder.encoded_firsts().size() > held_back.size(); }));
  EXPECT_EQ(encoder.encoded_firsts().back(), rgb(d));
  EXPECT_EQ(first_pixel(frame()), rgb(d));
  // Taken, d lets e in at once, with the clock standing still; c was never encoded.
  world.paint(e);
  ASSERT_TRUE(eventually([&] { return encoder.encoded_firsts().back() == rgb(e); }));
  // Two more than before, d and e, so c was dropped when d arrived.
  EXPECT_EQ(encoder.encoded_firsts().size(), held_back.size() + 2);
  EXPECT_EQ(first_pixel(frame()), rgb(e));
}

TEST_F(CaptureCommands, ATakenFrameLetsTheWaitingPictureInWithoutANewOne) {
  const Colour a{0x1A, 0, 0}, b{0x1B, 0, 0}, c{0x1C, 0, 0};
  ASSERT_TRUE(untaken_frame_of(a, b));
  // The capture has seen c and holds it back, since b is neither taken nor a frame interval old.
  ASSERT_TRUE(paint_seen(c));
  const auto before_read = encoder.encoded_firsts();
  EXPECT_EQ(before_read.back(), rgb(b)) << "a picture was encoded while the last frame was young and untaken";
  EXPECT_EQ(first_pixel(frame()), rgb(b));
  // Once b is taken, c is encoded with nothing new on the screen and the clock standing still.
  ASSERT_TRUE(eventually([&] { return encoder.encoded_firsts().size() > before_read.size(); }));
  EXPECT_EQ(encoder.encoded_firsts().back(), rgb(c));
  EXPECT_TRUE(frame_of(c));
  // Exactly one more: reading c again and again does not encode it anew.
  EXPECT_EQ(encoder.encoded_firsts().size(), before_read.size() + 1);
}

TEST_F(CaptureCommands, CaptureBeforePlugInEndsAndStaysEndedUntilRestarted) {
  EXPECT_EQ(start(), "null");
  ASSERT_TRUE(eventually([&] { return !exits().empty(); }));
  EXPECT_EQ(exits(), std::vector<std::string>{"No Vemora display adapter enumerated — is the monitor plugged in?"});
  // The display arrives too late for the ended capture, which does not look for it again.
  world.plug_in(":3", 2, 2);
  world.paint({0x40, 0x50, 0x60});
  // The ended capture still counts as running: a second start does nothing.
  EXPECT_EQ(start(), "null");
  EXPECT_EQ(threads.names().size(), 1u);
  EXPECT_TRUE(frame().empty());
  // Clears the record of the ended thread, so the next start spawns a second one.
  EXPECT_EQ(stop(), "null");
  EXPECT_EQ(start(), "null");
  EXPECT_TRUE(frame_of({0x40, 0x50, 0x60}));
  EXPECT_EQ(threads.names().size(), 2u);
}

TEST_F(CaptureCommands, ModeChangeRenewsTheDuplicationAtTheStartSize) {
  world.plug_in(":7", 4, 2);
  world.paint({0x11, 0x22, 0x33});
  EXPECT_EQ(start(), "null");
  ASSERT_TRUE(frame_of({0x11, 0x22, 0x33}));
  // Larger than at the start. The frames keep the 4 by 2 size the capture began with, and the
  // surplus is cut off.
  world.change_mode(6, 3);
  world.paint({0x44, 0x55, 0x66});
  auto after = frame_of({0x44, 0x55, 0x66});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->width, 4u);
  EXPECT_EQ(after->height, 2u);
  EXPECT_EQ(after->rgb.size(), 4u * 2 * 3);
  // One from the start and one for the new mode.
  EXPECT_EQ(world.duplications(), 2);
  // Smaller than at the start: only its part is new, the rest keeps the last picture.
  world.change_mode(2, 1);
  world.paint({0x77, 0x88, 0x99});
  auto smaller = frame_of({0x77, 0x88, 0x99});
  ASSERT_TRUE(smaller);
  EXPECT_EQ(smaller->width, 4u);
  // Bytes 6 to 8 are the third pixel of the upper row. The surface is now 2 wide, so that pixel is
  // outside it and keeps the colour of the picture before.
  EXPECT_EQ(Bytes(smaller->rgb.begin() + 6, smaller->rgb.begin() + 9), (Bytes{0x44, 0x55, 0x66}));
  EXPECT_TRUE(exits().empty());
}

TEST_F(CaptureCommands, UnplugDuringCaptureEndsWithNotFoundAndKeepsTheLastFrame) {
  world.plug_in(":7", 2, 2);
  world.paint({0x12, 0x34, 0x56});
  EXPECT_EQ(start(), "null");
  ASSERT_TRUE(frame_of({0x12, 0x34, 0x56}));
  world.unplug();
  ASSERT_TRUE(eventually([&] { return !exits().empty(); }));
  // Losing the output makes the loop look it up by name once more; the failed lookup ends the
  // capture.
  EXPECT_EQ(exits(), std::vector<std::string>{"Vemora output ':7' not found in any DXGI adapter"});
  // The end of the loop leaves the slot alone, so the page still gets the last picture until it
  // calls stop.
  EXPECT_FALSE(frame().empty());
  EXPECT_EQ(stop(), "null");
  EXPECT_TRUE(frame().empty());
}

TEST_F(CaptureCommands, EncodeFailureSkipsTheFrameAndGoesOn) {
  world.plug_in(":7", 2, 2);
  // Set before the start, so that the very first picture fails and the slot has never held a
  // frame.
  encoder.fail_with("Maximum supported image dimension is 65500 pixels");
  EXPECT_EQ(start(), "null");
  ASSERT_TRUE(eventually([&] { return !log.lines().empty(); }));
  EXPECT_EQ(log.lines()[0], "[VirtualDisplay] JPEG encode failed: Maximum supported image dimension is 65500 pixels");
  EXPECT_TRUE(frame().empty());
  encoder.fail_with(std::nullopt);
  // A new picture is encoded as usual: the failure cost one frame and no restart.
  world.paint({0x05, 0x06, 0x07});
  EXPECT_TRUE(frame_of({0x05, 0x06, 0x07}));
  EXPECT_TRUE(exits().empty());
}

TEST_F(CaptureCommands, SetUpAndLoopFailuresEndTheThreadWithTheirText) {
  const SystemError denied{0x80070005, "Access is denied."};
  const std::string rendered = "Error { code: HRESULT(0x80070005), message: \"Access is denied.\" }";
  struct Case {
    const char* step;
    std::string text;
  } cases[] = {
      {"find", "Vemora output ':7' not found in any DXGI adapter"},
      {"duplicate", "DuplicateOutput failed: " + rendered},
      {"rect", "GetDesc failed: " + rendered},
      {"staging", "CreateTexture2D(staging) failed: " + rendered},
      {"acquire", "AcquireNextFrame failed: " + rendered},
      {"map", "Map failed: " + rendered},
      {"renew", "DuplicateOutput re-acquire failed: " + rendered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // Each step gets its own world, log and slot, so a failure or frame of one case cannot show in
    // the next.
    FakeDisplayWorld w;
    w.plug_in(":7", 2, 2);
    w.fail(c.step, denied);
    RecordingLog l;
    FrameSlot s;
    DisplayCapturePorts ports{[&] { return w.find_device_name(); }, w, encoder, s, l, clock};
    CaptureFlags flags;
    // The capture runs on the test's own thread and blocks it, so a helper changes the mode and
    // watches for the exit line.
    std::thread modes([&] {
      // The renewal only happens after a mode change; a loop that does not end is stopped.
      if (std::string(c.step) == "renew" && eventually([&] { return !s.copy().empty(); })) w.change_mode(3, 3);
      if (!eventually([&] { return !l.lines().empty(); })) flags.stop = true;
    });
    // Returns when the injected failure ends the loop, or when the helper sets the stop flag after
    // no line came in time.
    run_display_capture(flags, ports);
    modes.join();
    // One line in all: the failure ends the loop without a retry or a second message.
    EXPECT_EQ(l.lines(), std::vector<std::string>{k_exit + c.text});
  }
}

TEST_F(CaptureCommands, RefusedThreadAndBrokenLocks) {
  threads.refuse = true;
  EXPECT_EQ(start(), "error: spawn capture thread failed: Resource temporarily unavailable");
  threads.refuse = false;
  world.plug_in(":7", 2, 2);
  // Works after the refusal, so a refused start leaves nothing behind that counts as running.
  EXPECT_EQ(start(), "null");
  ASSERT_TRUE(eventually([&] { return !frame().empty(); }));
  // A broken slot gives no frame; a broken handle lock fails both commands.
  slot.lock_for_tests().poison();
  EXPECT_TRUE(frame().empty());
  // A thrown lock error becomes the reply of the command; both start and stop need this lock.
  state.handle_lock.poison();
  EXPECT_EQ(start(), "error: poisoned lock: another task failed inside");
  EXPECT_EQ(stop(), "error: poisoned lock: another task failed inside");
  // The stop set the flag all the same, so the thread ends; join it here.
  state.handle->join();
}

// The input has blue first and a fourth byte that is dropped: 10 20 30 FF becomes 30 20 10. With
// rows 12 bytes apart, the second row starts at byte 12, after the AA gap.
TEST(BgraRows, PixelsBecomePackedRgbAndGapsAreSkipped) {
  // Two rows of two pixels, rows 12 bytes apart (4 bytes of gap).
  const Bytes surface{0x10, 0x20, 0x30, 0xFF, 0x01, 0x02, 0x03, 0x00, 0xAA, 0xAA, 0xAA, 0xAA,
                      0x04, 0x05, 0x06, 0x7F, 0x07, 0x08, 0x09, 0x80, 0xBB, 0xBB, 0xBB, 0xBB};
  struct Case {
    const char* name;
    std::uint32_t surface_width, surface_height;
    Bytes expected;
  } cases[] = {
      {"whole", 2, 2, {0x30, 0x20, 0x10, 0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07}},
      {"narrower surface", 1, 2, {0x30, 0x20, 0x10, 0xCC, 0xCC, 0xCC, 0x06, 0x05, 0x04, 0xCC, 0xCC, 0xCC}},
      {"shorter surface", 2, 1, {0x30, 0x20, 0x10, 0x03, 0x02, 0x01, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fill marks pixels that were not written: with a surface 1 wide, the second pixel of each
    // row keeps CC CC CC.
    Bytes rgb(12, 0xCC);
    bgra_rows_to_rgb({surface.data(), 12, c.surface_width, c.surface_height}, rgb, 2, 2);
    EXPECT_EQ(rgb, c.expected);
  }
}

// Builds one record of an X authority file: a 2-byte family, then address, display number,
// protocol name and data, each behind its own 2-byte length, high byte first. The number "5" is
// written as 00 01 35.
std::string entry(std::uint16_t family, std::string number, std::string name, std::string data) {
  std::string out{char(family >> 8), char(family & 0xFF)};
  for (const std::string& field : {std::string("host"), number, name, data}) {
    out += char(field.size() >> 8);
    out += char(field.size() & 0xFF);
    out += field;
  }
  return out;
}

TEST(XAuthority, FindsTheCookieOfTheDisplay) {
  // Family 0xFFFF with an empty number matches any display, here 12. The cookie holds a NUL, hence
  // the length of 4.
  const std::string wild = entry(0xFFFF, "", "MIT-MAGIC-COOKIE-1", std::string("\x01\x02\x00\x03", 4));
  const std::string local5 = entry(256, "5", "MIT-MAGIC-COOKIE-1", "five");
  const std::string other = entry(256, "9", "MIT-MAGIC-COOKIE-1", "nine");
  // Has the right number but another protocol, so the search must pass over it to the entry that
  // follows.
  const std::string xdm = entry(256, "5", "XDM-AUTHORIZATION-1", "xdm");
  struct Case {
    const char* name;
    std::string file;
    const char* number;
    std::optional<std::string> data;
  } cases[] = {
      {"any display", wild, "12", std::string("\x01\x02\x00\x03", 4)},
      {"its number after others", other + xdm + local5, "5", "five"},
      {"no entry for it", other + xdm, "5", std::nullopt},
      {"cut short", local5.substr(0, local5.size() - 1), "5", std::nullopt},
      {"empty", "", "5", std::nullopt},
  };
  // In the cut file the last length says 4 while 3 bytes are left; the result is no cookie, not a
  // shortened one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = find_x_cookie(c.file, c.number);
    EXPECT_EQ(found ? std::optional<std::string>(found->data) : std::nullopt, c.data);
    if (found) EXPECT_EQ(found->name, "MIT-MAGIC-COOKIE-1");
  }
}

}  // namespace
