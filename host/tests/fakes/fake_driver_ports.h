#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "ports/audio_server_devices.h"
#include "ports/elevated_runner.h"
#include "ports/main_window.h"
#include "ports/program_files.h"
#include "ports/program_launcher.h"
#include "ports/stand_ins.h"

namespace vemora {

// A resource folder and private folders below a test's temporary folder, one per process
// (test cases run in parallel processes).
class FakeProgramFiles : public ProgramFiles {
 public:
  // The parameter hides the member of the same name, so the body needs `this->root`; plain `root`
  // would create "app" below the path without the process id. In process 41, "/tmp/t" becomes
  // "/tmp/t-41".
  explicit FakeProgramFiles(std::filesystem::path root) : root(root.string() + "-" + std::to_string(getpid())) {
    std::filesystem::create_directories(this->root / "app");
  }
  // Paths handed out by `resource_dir` and `create_private_dir` stop existing with this object.
  ~FakeProgramFiles() override { std::filesystem::remove_all(root); }

  std::filesystem::path root;
  std::optional<std::string> resource_error;
  std::vector<std::string> private_dirs;

  std::filesystem::path app() const { return root / "app"; }
  // The parent folders come first because an ofstream does not create them. The path must not
  // begin with a slash, or the `/` operator would drop `app()` and write elsewhere.
  void add_file(const std::string& relative) {
    std::filesystem::create_directories((app() / relative).parent_path());
    std::ofstream(app() / relative) << "x";
  }
  Outcome<std::string> resource_dir() override {
    if (resource_error) return Outcome<std::string>::failure(*resource_error);
    return app().string();
  }
  Outcome<std::string> create_private_dir() override {
    // The number is the count of folders made so far: "private-0", then "private-1". Clearing
    // `private_dirs` during a case would hand out the same names again.
    auto dir = root / ("private-" + std::to_string(private_dirs.size()));
    std::filesystem::create_directory(dir);
    private_dirs.push_back(dir.string());
    return dir.string();
  }
};

// Records each elevated run; `script` plays the run: it may write the log and gives the outcome.
class FakeElevatedRunner : public ElevatedRunner {
 public:
  struct Run {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::vector<Run> runs;
  // Succeeds with 0 until a case replaces it.
  std::function<Outcome<std::uint32_t>(const Run&)> script = [](const Run&) { return Outcome<std::uint32_t>(0u); };

  Outcome<std::uint32_t> run_elevated(const std::string& program, const std::vector<std::string>& arguments) override {
    // Recorded before the script runs, so the script can already count this run. It gets a
    // reference into `runs`, which a nested run could invalidate by growing the vector.
    runs.push_back({program, arguments});
    return script(runs.back());
  }
};

// Both ways of starting a program write to `started`, in call order, and failed attempts are
// listed too.
class FakeLauncher : public ProgramLauncher {
 public:
  struct Start {
    std::string program;
    std::vector<std::string> arguments;
  };
  std::map<std::string, std::string> outputs;  // by program; a program not listed cannot start
  std::vector<std::string> startable;          // programs that start_detached can start
  std::vector<Start> started;

  // An empty result here means the program could not start; in `start_detached` it means success.
  std::optional<std::string> run_captured(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments});
    auto it = outputs.find(program);
    if (it == outputs.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> start_detached(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program, arguments});
    for (const auto& p : startable)
      if (p == program) return std::nullopt;
    return std::string("No such file or directory");
  }
};

// Keeps one entry per name, so registering a name again replaces its program. With an error set,
// the call returns it and leaves `entries` as they were.
class FakeAutostart : public SessionAutostart {
 public:
  std::map<std::string, StandInProgram> entries;
  std::optional<std::string> register_error, unregister_error;

  bool registered(const std::string& name) override { return entries.count(name) != 0; }
  std::optional<std::string> register_program(const StandInProgram& program) override {
    if (register_error) return register_error;
    entries[program.name] = program;
    return std::nullopt;
  }
  // Removing a name that was never registered also succeeds.
  std::optional<std::string> unregister(const std::string& name) override {
    if (unregister_error) return unregister_error;
    entries.erase(name);
    return std::nullopt;
  }
};

// The audio server's devices, as a list the case edits.
class FakeAudioServer : public AudioServerDevices {
 public:
  std::vector<AudioServerDevice> devices;
  bool reachable = true;
  std::vector<std::string> removed;
  std::optional<std::string> remove_error;

  // The stand-in's source, marked with the ring it plays and the stand-in's process id.
  void add_vmic_source(std::optional<std::uint32_t> pid = std::nullopt, std::string name = "vemora_vmic",
                       std::string ring = "/vemora_vmic_test") {
    // The values are matched to the fields by position. Nothing checks for duplicates: a second
    // call with the same name lists a second source, and `drop` then removes both.
    devices.push_back({"source", std::move(name), "Vemora Virtual Microphone", "module-pipe-source.c", 7, true,
                       std::move(ring), pid});
  }
  void drop(const std::string& name) {
    std::erase_if(devices, [&](const AudioServerDevice& d) { return d.name == name; });
  }
  Outcome<std::vector<AudioServerDevice>> list() override {
    if (!reachable) return Outcome<std::vector<AudioServerDevice>>::failure("Connection refused");
    return devices;
  }
  std::optional<std::string> remove(const AudioServerDevice& device) override {
    // Noted before the error check, so `removed` lists attempts; with `remove_error` set the
    // device stays in `devices`.
    removed.push_back(device.name);
    if (remove_error) return remove_error;
    drop(device.name);
    return std::nullopt;
  }
};

// Stand-in processes; `on_start` and `on_stop` play what the started program does to the world.
class FakeStandIns : public StandInProcesses {
 public:
  std::map<std::uint32_t, bool> processes;  // pid -> alive
  std::vector<StandInProgram> starts;
  std::vector<std::pair<std::uint32_t, bool>> stops;
  std::optional<std::string> start_error;
  bool ignores_sigterm = false;
  std::function<void(std::uint32_t pid, const std::string& log_path)> on_start = [](std::uint32_t, const std::string&) {};
  std::function<void(std::uint32_t pid)> on_stop = [](std::uint32_t) {};

  // The program is ignored: every living process counts as running for whichever program is asked
  // about, in ascending pid order.
  std::vector<std::uint32_t> running(const StandInProgram&) override {
    std::vector<std::uint32_t> out;
    for (auto [pid, alive] : processes)
      if (alive) out.push_back(pid);
    return out;
  }
  Outcome<std::uint32_t> start(const StandInProgram& program, const std::string& log_path) override {
    starts.push_back(program);
    if (start_error) return Outcome<std::uint32_t>::failure(*start_error);
    // A failed start has also been added to `starts` and uses up a number: the first start gets
    // 1001, but after one failure the first success gets 1002.
    std::uint32_t pid = 1000 + static_cast<std::uint32_t>(starts.size());
    processes[pid] = true;
    // The process is already marked alive, so the callback can play an early death by setting it
    // to false; the caller still gets the pid.
    on_start(pid, log_path);
    return pid;
  }
  // The count comes first because `processes[pid]` alone would insert an unknown pid.
  bool alive(std::uint32_t pid) override { return processes.count(pid) && processes[pid]; }
  void stop(std::uint32_t pid, bool force) override {
    stops.emplace_back(pid, force);
    // The ignored request stays in `stops`, but the process lives on and `on_stop` is not called.
    // A forced stop gets past this.
    if (ignores_sigterm && !force) return;
    processes[pid] = false;
    on_stop(pid);
  }
};

// Returns without waiting, whatever the duration, so polling loops finish at once. `on_sleep` can
// change the world between two polls and sees `sleeps` already raised, 1 on the first call.
class CountingSleeper : public Sleeper {
 public:
  int sleeps = 0;
  std::function<void()> on_sleep = [] {};
  void sleep(std::chrono::nanoseconds) override {
    ++sleeps;
    on_sleep();
  }
};

}  // namespace vemora
