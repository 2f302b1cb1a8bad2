/*
 * In-memory substitutes for three ports: an event sink that keeps what it is sent, and an
 * environment and a process table that answer from values fixed at construction.
 */
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/reply.h"

#include "ports/environment.h"
#include "ports/event_sink.h"
#include "ports/process_table.h"

namespace vemora {

// Collects the events sent, from any thread.
class RecordingEvents : public EventSink {
 public:
  struct Event {
    std::string name;
    Json payload;
  };
  void emit(std::string_view name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(name), payload});
  }
  // Returns a copy made under the lock, so a test can walk it while other threads go on emitting.
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<Event> events_;
};

class FakeEnvironment : public Environment {
 public:
  explicit FakeEnvironment(std::map<std::string, std::string> vars = {}) : vars_(std::move(vars)) {}
  // Only a name absent from the map gives nullopt; a variable stored with an empty value still
  // counts as set.
  std::optional<std::string> get(const std::string& name) override {
    auto it = vars_.find(name);
    if (it == vars_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::string, std::string> vars_;
};

class FakeProcessTable : public ProcessTable {
 public:
  // `pid` is not added to `entries`: a test that needs its own process in the snapshot has to list
  // it.
  explicit FakeProcessTable(std::uint32_t pid, std::vector<ProcessEntry> entries = {})
      : pid_(pid), entries_(std::move(entries)) {}
  std::vector<ProcessEntry> snapshot() override { return entries_; }
  std::uint32_t current_pid() override { return pid_; }

 private:
  std::uint32_t pid_;
  std::vector<ProcessEntry> entries_;
};

}  // namespace vemora
