#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/display/display_device_control.h"
#include "core/elevation/elevated_scripts.h"
#include "ports/display_capture.h"
#include "ports/jpeg_encoder.h"

namespace vemora {

// A virtual monitor that tests plug in, paint, change and unplug while a capture reads it. A mode
// change ends every duplication (access lost); the next one sees the new size.
class FakeDisplayWorld : public CaptureOutputs {
 public:
  struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
  };

  void plug_in(std::string display, std::uint32_t width, std::uint32_t height) {
    std::lock_guard lock(mutex_);
    display_ = std::move(display);
    width_ = width;
    height_ = height;
    ++generation_;
    changed_.notify_all();
  }
  void unplug() {
    std::lock_guard lock(mutex_);
    display_.reset();
    ++generation_;
    changed_.notify_all();
  }
  void change_mode(std::uint32_t width, std::uint32_t height) {
    std::lock_guard lock(mutex_);
    width_ = width;
    height_ = height;
    ++generation_;
    changed_.notify_all();
  }
  void paint(Colour colour) {
    std::lock_guard lock(mutex_);
    colour_ = colour;
    ++content_;
    changed_.notify_all();
  }
  // The named step fails with this error from now on ("duplicate", "renew", "rect", "staging",
  // "acquire", "map").
  void fail(const std::string& step, SystemError error) {
    std::lock_guard lock(mutex_);
    failures_[step] = std::move(error);
  }
  int duplications() {
    std::lock_guard lock(mutex_);
    return duplications_;
  }
  // The duplications and staging copies that exist now.
  int live_objects() {
    std::lock_guard lock(mutex_);
    return live_;
  }
  // The pictures that duplications have handed out as new.
  int frames_delivered() {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  // The waits for a next picture that have begun.
  int waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  // The next duplication waits, as a slow first connection does, until `release_duplication`;
  // `duplication_held` tells that one is waiting.
  void hold_next_duplication() {
    std::lock_guard lock(mutex_);
    hold_ = true;
    held_ = false;
  }
  bool duplication_held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void release_duplication() {
    std::lock_guard lock(mutex_);
    hold_ = held_ = false;
    changed_.notify_all();
  }

  // The virtual adapter's lookup, as the device control answers it.
  Outcome<std::u16string> find_device_name() {
    std::lock_guard lock(mutex_);
    if (!display_) return Outcome<std::u16string>::failure(k_no_vemora_adapter);
    return to_wide(*display_);
  }

  std::unique_ptr<CaptureOutput> find(const std::string& device_name) override {
    std::lock_guard lock(mutex_);
    if (!display_ || *display_ != device_name || failures_.count("find")) return nullptr;
    return std::make_unique<Output>(*this);
  }

 private:
  // Counts itself among the live objects while it exists.
  struct Live {
    FakeDisplayWorld& world;
    explicit Live(FakeDisplayWorld& w) : world(w) { ++world.live_; }  // made under the world's lock
    ~Live() {
      std::lock_guard lock(world.mutex_);
      --world.live_;
    }
  };

  struct Staging : CaptureStaging {
    Live live;
    std::uint32_t width, height;
    std::vector<std::uint8_t> pixels;
    Staging(FakeDisplayWorld& world, std::uint32_t w, std::uint32_t h)
        : live(world), width(w), height(h), pixels(std::size_t(w) * h * 4 + 16) {}
  };

  struct Duplication : DesktopDuplication {
    Live live;
    FakeDisplayWorld& world;
    std::uint64_t generation;
    std::optional<std::uint64_t> seen;
    Duplication(FakeDisplayWorld& w, std::uint64_t g) : live(w), world(w), generation(g) {}

    Outcome<FrameWait, SystemError> acquire_next_frame(std::chrono::milliseconds timeout) override {
      std::unique_lock lock(world.mutex_);
      if (auto f = world.failures_.find("acquire"); f != world.failures_.end())
        return Outcome<FrameWait, SystemError>::failure(f->second);
      ++world.waits_;
      world.changed_.wait_for(lock, timeout,
                              [&] { return world.generation_ != generation || seen != world.content_; });
      if (world.generation_ != generation) return FrameWait::access_lost;
      if (seen == world.content_) return FrameWait::timeout;
      seen = world.content_;
      ++world.delivered_;
      return FrameWait::frame;
    }
    Outcome<MappedSurface, SystemError> map_frame(CaptureStaging& base) override {
      std::lock_guard lock(world.mutex_);
      if (auto f = world.failures_.find("map"); f != world.failures_.end())
        return Outcome<MappedSurface, SystemError>::failure(f->second);
      auto& staging = static_cast<Staging&>(base);
      // A monitor that came back larger fills only the staging copy's size.
      std::uint32_t w = std::min(staging.width, world.width_), h = std::min(staging.height, world.height_);
      const std::size_t pitch = std::size_t(w) * 4 + 8;  // rows with a gap after them
      staging.pixels.assign(pitch * h, 0xEE);
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
          std::uint8_t* p = staging.pixels.data() + y * pitch + x * 4;
          p[0] = world.colour_.b;
          p[1] = world.colour_.g;
          p[2] = world.colour_.r;
          p[3] = 0xFF;
        }
      return MappedSurface{staging.pixels.data(), pitch, w, h};
    }
  };

  struct Output : CaptureOutput {
    FakeDisplayWorld& world;
    bool renewal = false;
    explicit Output(FakeDisplayWorld& w) : world(w) {}

    Outcome<std::unique_ptr<DesktopDuplication>, DuplicateFailure> duplicate(
        const std::function<bool()>&) override {
      using Result = Outcome<std::unique_ptr<DesktopDuplication>, DuplicateFailure>;
      std::unique_lock lock(world.mutex_);
      if (std::exchange(world.hold_, false)) {
        world.held_ = true;
        world.changed_.wait(lock, [this] { return !world.held_; });
      }
      const char* step = std::exchange(renewal, true) ? "renew" : "duplicate";
      if (auto f = world.failures_.find(step); f != world.failures_.end()) return Result::failure({false, f->second});
      if (!world.display_) return Result::failure({true, {0x887A0002, "gone"}});
      ++world.duplications_;
      return Result(std::make_unique<Duplication>(world, world.generation_));
    }
    Outcome<DesktopRect, SystemError> desktop_rect() override {
      std::lock_guard lock(world.mutex_);
      if (auto f = world.failures_.find("rect"); f != world.failures_.end())
        return Outcome<DesktopRect, SystemError>::failure(f->second);
      return DesktopRect{100, 50, 100 + std::int32_t(world.width_), 50 + std::int32_t(world.height_)};
    }
    Outcome<std::unique_ptr<CaptureStaging>, SystemError> create_staging(std::uint32_t w, std::uint32_t h) override {
      std::lock_guard lock(world.mutex_);
      if (auto f = world.failures_.find("staging"); f != world.failures_.end())
        return Outcome<std::unique_ptr<CaptureStaging>, SystemError>::failure(f->second);
      return std::unique_ptr<CaptureStaging>(std::make_unique<Staging>(world, w, h));
    }
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> display_;
  std::uint32_t width_ = 0, height_ = 0;
  Colour colour_;
  std::uint64_t generation_ = 0, content_ = 1;
  int duplications_ = 0, live_ = 0, delivered_ = 0, waits_ = 0;
  bool hold_ = false, held_ = false;
  std::map<std::string, SystemError> failures_;
};

// "Encodes" a frame as its width and height (4 bytes each, little-endian) and then its RGB
// bytes, so tests read back what the capture handed over; fails while `failing` holds a text.
class TransparentEncoder : public JpegEncoder {
 public:
  Outcome<std::vector<std::uint8_t>> encode(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                            std::uint32_t height) override {
    std::unique_lock lock(mutex_);
    if (hold_) {
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !hold_; });
    }
    if (rgb.size() >= 3) firsts_.push_back({rgb[0], rgb[1], rgb[2]});
    if (failing) return Outcome<std::vector<std::uint8_t>>::failure(*failing);
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : {width, height})
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    out.insert(out.end(), rgb.begin(), rgb.end());
    return out;
  }
  void fail_with(std::optional<std::string> text) {
    std::lock_guard lock(mutex_);
    failing = std::move(text);
  }
  // The next encoding waits inside the encoder until `release`; `held` tells that one is waiting.
  void hold() {
    std::lock_guard lock(mutex_);
    hold_ = true;
    held_ = false;
  }
  bool held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void release() {
    std::lock_guard lock(mutex_);
    hold_ = false;
    changed_.notify_all();
  }
  // The first pixel (R, G, B) of every picture handed to the encoder, in order.
  std::vector<std::vector<std::uint8_t>> encoded_firsts() {
    std::lock_guard lock(mutex_);
    return firsts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::string> failing;
  bool hold_ = false, held_ = false;
  std::vector<std::vector<std::uint8_t>> firsts_;
};

}  // namespace vemora
