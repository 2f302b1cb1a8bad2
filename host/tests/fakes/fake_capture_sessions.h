/*
 * Plays scripted capture attempts to the code under test and logs the calls it makes. Each
 * connect() takes the next attempt off the queue and moves it into a session; the session's
 * streams read their packets and errors from that same attempt by reference. Streams and sessions
 * report back to the one owner, which keeps the call log and the wait figures under a mutex. A
 * stream must therefore not outlive its session, nor a session the owner. The script ends the
 * capture loop by clearing the caller's running flag.
 */
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ports/capture_streams.h"
#include "tests/fakes/fake_capture_clock.h"

namespace vemora {

// One packet the fake stream delivers per wake-up: bytes, or a failure of GetBuffer.
struct FakePacket {
  std::vector<std::uint8_t> bytes;
  // When set, `bytes` is ignored: the packet yields the error and adds nothing to the fifo.
  std::optional<CaptureError> error = std::nullopt;
};

// The script of one capture attempt, step by step; the first failure set ends the attempt.
struct FakeAttempt {
  std::optional<CaptureError> connect_error = std::nullopt;
  // Endpoint ids the session knows; others fail to open with `missing_endpoint`.
  std::map<std::string, AudioEndpoint> endpoints = {};
  CaptureError missing_endpoint{0x80070490, "Element not found."};
  std::optional<CaptureError> default_error = std::nullopt;
  std::optional<CaptureError> activate_error = std::nullopt;
  std::optional<CaptureError> category_error = std::nullopt;
  std::optional<CaptureError> start_error = std::nullopt;
  std::vector<FakePacket> packets = {};
  // How long the attempt runs on the fake clock once started.
  std::chrono::milliseconds lasts{0};
  // When the packets are used up: clear the flag (false), or keep waiting in real time (true).
  bool idles = false;
};

// Plays one FakeAttempt per connect, in order, and records what the capture thread did. When
// the script is used up it clears the running flag.
class FakeCaptureSessions : public CaptureSessions {
 public:
  FakeCaptureSessions(FakeCaptureClock& clock, std::atomic<bool>& running, std::vector<FakeAttempt> attempts)
      : clock_(clock), running_(running), attempts_(attempts.begin(), attempts.end()) {}

  // The flag passed in is ignored; the one given to the constructor is cleared instead. An attempt
  // with a connect error is used up too, so a retry meets the next one: with two attempts queued,
  // the third connect clears the flag and fails with "script ended".
  Outcome<std::unique_ptr<CaptureSession>, CaptureError> connect(const std::atomic<bool>&) override {
    record("connect");
    if (attempts_.empty()) {
      running_.store(false);
      return Outcome<std::unique_ptr<CaptureSession>, CaptureError>::failure({std::nullopt, "script ended"});
    }
    FakeAttempt attempt = std::move(attempts_.front());
    attempts_.pop_front();
    if (attempt.connect_error)
      return Outcome<std::unique_ptr<CaptureSession>, CaptureError>::failure(*attempt.connect_error);
    return std::unique_ptr<CaptureSession>(std::make_unique<Session>(*this, std::move(attempt)));
  }

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The largest timeout asked for, not time spent: waits of 10, 200 and 50 ms give 200 here and 3
  // from waits().
  std::chrono::milliseconds longest_wait() {
    std::lock_guard lock(mutex_);
    return longest_wait_;
  }
  int waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }

 private:
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  void waited(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    ++waits_;
    longest_wait_ = std::max(longest_wait_, timeout);
  }

  class Stream : public CaptureStream {
   public:
    Stream(FakeCaptureSessions& owner, FakeAttempt& attempt) : o_(owner), a_(attempt) {}
    std::optional<CaptureError> set_communications_category() override {
      o_.record("category");
      return a_.category_error;
    }
    std::optional<CaptureError> start(bool loopback) override {
      o_.record(loopback ? "start loopback" : "start");
      // The whole running time passes at once, before the first packet: with `lasts` at 5000 ms
      // the fake clock reads 5 s later when start() returns. A failed start leaves the clock
      // alone.
      if (!a_.start_error) o_.clock_.advance(a_.lasts);
      return a_.start_error;
    }
    // Returns at once while packets remain. Neither branch moves the fake clock: an idling stream
    // sleeps the full timeout in real time, so another thread has to end the capture loop.
    bool wait_for_audio(std::chrono::milliseconds timeout) override {
      o_.waited(timeout);
      if (next_ < a_.packets.size()) return true;
      if (a_.idles)
        std::this_thread::sleep_for(timeout);
      else
        o_.running_.store(false);
      return false;
    }
    // Call only after wait_for_audio() returned true, since the index is not checked against the
    // packet count. A failing packet is consumed as well, so the next call goes on with the one
    // after it.
    std::optional<CaptureError> take_packet(std::vector<std::uint8_t>& fifo) override {
      const FakePacket& p = a_.packets[next_++];
      if (p.error) return p.error;
      fifo.insert(fifo.end(), p.bytes.begin(), p.bytes.end());
      return std::nullopt;
    }
    void stop() override { o_.record("stop"); }

   private:
    FakeCaptureSessions& o_;
    FakeAttempt& a_;
    // Belongs to the stream, not the attempt: a second stream activated on the same session plays
    // the packets again from the first.
    std::size_t next_ = 0;
  };

  class Session : public CaptureSession {
   public:
    Session(FakeCaptureSessions& owner, FakeAttempt attempt) : o_(owner), a_(std::move(attempt)) {}
    Outcome<AudioEndpoint, CaptureError> open_endpoint(const std::string& id) override {
      o_.record("open " + id);
      auto it = a_.endpoints.find(id);
      if (it == a_.endpoints.end()) return Outcome<AudioEndpoint, CaptureError>::failure(a_.missing_endpoint);
      return it->second;
    }
    // Answers without looking at `endpoints`, so open_endpoint("default-mic") still fails unless
    // the attempt lists that id.
    Outcome<AudioEndpoint, CaptureError> default_capture_endpoint() override {
      o_.record("default");
      if (a_.default_error) return Outcome<AudioEndpoint, CaptureError>::failure(*a_.default_error);
      return AudioEndpoint{"default-mic", EndpointDirection::Capture, "default-mic"};
    }
    Outcome<std::unique_ptr<CaptureStream>, CaptureError> activate(const AudioEndpoint& endpoint) override {
      o_.record("activate " + endpoint.handle);
      return make_stream();
    }
    Outcome<std::unique_ptr<CaptureStream>, CaptureError> activate_process_loopback(std::uint32_t pid) override {
      o_.record("process loopback " + std::to_string(pid));
      return make_stream();
    }

   private:
    // Shared by both ways of activating, so `activate_error` fails an endpoint and a process
    // loopback alike; the call is already logged by then.
    Outcome<std::unique_ptr<CaptureStream>, CaptureError> make_stream() {
      if (a_.activate_error) return Outcome<std::unique_ptr<CaptureStream>, CaptureError>::failure(*a_.activate_error);
      return std::unique_ptr<CaptureStream>(std::make_unique<Stream>(o_, a_));
    }
    FakeCaptureSessions& o_;
    FakeAttempt a_;
  };

  FakeCaptureClock& clock_;
  std::atomic<bool>& running_;
  // Used by connect() outside the mutex, so connects must come from one thread at a time.
  std::deque<FakeAttempt> attempts_;
  std::mutex mutex_;
  std::vector<std::string> calls_;
  std::chrono::milliseconds longest_wait_{0};
  int waits_ = 0;
};

}  // namespace vemora
