#include "standins/vmicd/pulse_virtual_source.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "core/vmic/vmic_ring_playback.h"
#include "linux/stand_in_log.h"
#include "standins/vmicd/ring_object.h"

namespace vemora {

namespace {

constexpr std::uint32_t k_rate = 48000;
constexpr std::size_t k_sample_bytes = 4;
// The pipe holds at most 4096 samples (85 ms): PipeWire's fill below plus one graph cycle of up
// to 1024 samples and the jitter of our ticks.
constexpr int k_pipe_bytes = 16384;
// PipeWire takes one graph cycle's samples from the pipe at a time, on its own clock, and plays
// silence for a cycle it finds short: the pipe is kept filled to 48 ms, one cycle (up to 21 ms)
// and the time a busy machine may hold back our ticks.
constexpr std::size_t k_pipewire_fill = k_rate * 48 / 1000;
constexpr auto k_held_back = std::chrono::milliseconds(20);
constexpr auto k_tick = std::chrono::milliseconds(5);
// pipewire-pulse answers the module load before its source node exists: look again a while.
constexpr auto k_lookup_pause = std::chrono::milliseconds(50);
constexpr int k_lookups = 100;
// After a stall the backlog is dropped rather than sent in a burst.
constexpr std::uint64_t k_max_owed = k_rate / 20;  // 50 ms

PulseVirtualSource* self_of(void* p) { return static_cast<PulseVirtualSource*>(p); }

// `what` names the step; errno is read before anything else can change it.
std::string errno_text(const char* step, const std::string& what) {
  const int err = errno;
  return step + what + ": " + std::strerror(err);
}

}  // namespace

PulseVirtualSource::PulseVirtualSource(pa_mainloop_api* api, RingObject& ring, VirtualSourceNames names,
                                       std::function<void()> on_ready, std::function<void(const std::string&)> on_end)
    : api_(api),
      ring_(ring),
      names_(std::move(names)),
      on_ready_(std::move(on_ready)),
      on_end_(std::move(on_end)),
      lookups_left_(k_lookups) {}

PulseVirtualSource::~PulseVirtualSource() {
  if (tick_) api_->time_free(tick_);
  if (lookup_) api_->time_free(lookup_);
  if (pipe_fd_ >= 0) close(pipe_fd_);
  if (!pipe_path_.empty()) unlink(pipe_path_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
}

void PulseVirtualSource::start() {
  context_ = pa_context_new(api_, "Vemora virtual microphone");
  if (!context_) {
    ended_ = true;
    on_end_("create PulseAudio context failed");
    return;
  }
  pa_context_set_state_callback(context_, on_context_state, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) fail("connect to PulseAudio");
}

// Takes away what was already added (while the server still answers), then ends.
void PulseVirtualSource::fail(const std::string& step) {
  // What fails once the connection is gone fails because the server went.
  if (!stopping_ && pa_context_get_state(context_) != PA_CONTEXT_READY) server_lost_ = true;
  end_with(step + ": " + pa_strerror(pa_context_errno(context_)));
}

void PulseVirtualSource::end_with(const std::string& error) {
  if (ended_) return;
  if (stopping_ || pa_context_get_state(context_) != PA_CONTEXT_READY) {
    ended_ = true;
    on_end_(error);
    return;
  }
  end_error_ = error;
  stop();
}

bool PulseVirtualSource::make_pipe_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && runtime[0] == '/' ? runtime : "/tmp";
  std::string templ = base + "/vemora-vmic.XXXXXX";
  if (templ.find_first_of("\"'\\") != std::string::npos) {
    end_with("pipe folder: " + base + " holds a quote or backslash");
    return false;
  }
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    end_with(errno_text("create pipe folder in ", base));
    return false;
  }
  folder_ = buf.data();
  pipe_path_ = folder_ + "/feed";
  return true;
}

void PulseVirtualSource::on_context_state(pa_context* c, void* p) {
  auto* self = self_of(p);
  switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY: {
      if (!self->make_pipe_folder()) return;
      // Answered before the module below is loaded: the server answers in order.
      pa_operation_unref(pa_context_get_server_info(c, on_server_info, p));
      pa_operation_unref(pa_context_get_module_info_list(c, on_module, p));
      break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      if (!self->stopping_) self->server_lost_ = true;
      self->fail("PulseAudio connection");
      break;
    default:
      break;
  }
}

// The mark that our source carries in its module's arguments: the ring it plays.
std::string PulseVirtualSource::ring_mark() const { return "vemora.ring=\"" + names_.ring + "\""; }

// A pipe source of our ring that is still loaded was left by a stand-in that was killed (the
// ring's lock says no other one runs): it is taken away before ours is added, so that ours gets
// its name and recorders of the old one hear nothing stale.
void PulseVirtualSource::on_module(pa_context* c, const pa_module_info* info, int eol, void* p) {
  auto* self = self_of(p);
  if (eol < 0) return self->fail("list modules");
  if (eol == 0) {
    if (info->name && info->argument && std::strcmp(info->name, "module-pipe-source") == 0 &&
        std::strstr(info->argument, self->ring_mark().c_str())) {
      stand_in_log("vemora-vmicd", "removing the source left behind (module " + std::to_string(info->index) + ")");
      pa_operation_unref(pa_context_unload_module(c, info->index, nullptr, nullptr));
    }
    return;
  }
  self->load_when_name_free();
}

// The server unloads a module some time after it answers the request: a source loaded before the
// old one is gone would get another name. A name that stays taken (by a source not ours) is
// given up on after a while; ours is then found by its module.
void PulseVirtualSource::load_when_name_free() {
  if (stopping_ || ended_) return;
  name_taken_ = false;
  pa_operation_unref(pa_context_get_source_info_by_name(context_, names_.source.c_str(), on_name_check, this));
}

void PulseVirtualSource::on_name_check(pa_context*, const pa_source_info* info, int eol, void* p) {
  auto* self = self_of(p);
  if (eol == 0 && info) {
    self->name_taken_ = true;
    return;
  }
  if (self->stopping_ || self->ended_) return;
  if (self->name_taken_ && --self->name_checks_left_ > 0) {
    struct timeval tv;
    pa_timeval_add(pa_gettimeofday(&tv), std::chrono::microseconds(k_lookup_pause).count());
    self->lookup_ = self->api_->time_new(self->api_, &tv, on_name_check_due, p);
    return;
  }
  self->load_source();
}

void PulseVirtualSource::on_name_check_due(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* p) {
  auto* self = self_of(p);
  api->time_free(e);
  self->lookup_ = nullptr;
  self->load_when_name_free();
}

void PulseVirtualSource::load_source() {
  std::string args = "source_name=" + names_.source + " file=\"" + pipe_path_ +
                     "\" format=float32le rate=48000 channels=1 channel_map=mono"
                     " source_properties='device.description=\"" + names_.source_description + "\" " +
                     ring_mark() + " vemora.pid=\"" + std::to_string(getpid()) + "\"'";
  pa_operation_unref(pa_context_load_module(context_, "module-pipe-source", args.c_str(), on_source_loaded, this));
}

void PulseVirtualSource::on_server_info(pa_context*, const pa_server_info* info, void* p) {
  self_of(p)->paced_by_pipe_ = info && info->server_name && std::strstr(info->server_name, "PipeWire");
}

bool PulseVirtualSource::open_pipe() {
  pipe_fd_ = open(pipe_path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (pipe_fd_ < 0) {
    end_with(errno_text("open ", pipe_path_));
    return false;
  }
  pipe_bytes_ = fcntl(pipe_fd_, F_SETPIPE_SZ, k_pipe_bytes);
  if (pipe_bytes_ < 0) pipe_bytes_ = fcntl(pipe_fd_, F_GETPIPE_SZ);
  if (pipe_bytes_ <= 0) {
    end_with(errno_text("size ", pipe_path_));
    return false;
  }
  return true;
}

void PulseVirtualSource::on_source_loaded(pa_context* c, std::uint32_t index, void* p) {
  auto* self = self_of(p);
  if (index == PA_INVALID_INDEX) return self->fail("load module-pipe-source " + self->names_.source);
  self->source_module_ = index;
  if (!self->open_pipe()) return;
  self->look_up_source();
}

// By its module: the server may have given the source another name than the one asked for.
void PulseVirtualSource::look_up_source() {
  pa_operation_unref(pa_context_get_source_info_list(context_, on_source_info, this));
}

void PulseVirtualSource::on_lookup_due(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* p) {
  auto* self = self_of(p);
  api->time_free(e);
  self->lookup_ = nullptr;
  if (!self->stopping_ && !self->ended_) self->look_up_source();
}

void PulseVirtualSource::on_source_info(pa_context* c, const pa_source_info* info, int eol, void* p) {
  auto* self = self_of(p);
  if (eol < 0) return self->fail("list sources");
  if (eol == 0) {
    if (self->source_index_ == PA_INVALID_INDEX && info->owner_module == self->source_module_) {
      self->source_index_ = info->index;
      if (info->name) self->source_name_ = info->name;
    }
    return;
  }
  if (self->stopping_ || self->ended_) return;
  if (self->source_index_ == PA_INVALID_INDEX) {
    if (--self->lookups_left_ <= 0) return self->end_with("find source of module-pipe-source " + self->names_.source);
    struct timeval tv;
    pa_timeval_add(pa_gettimeofday(&tv), std::chrono::microseconds(k_lookup_pause).count());
    self->lookup_ = self->api_->time_new(self->api_, &tv, on_lookup_due, p);
    return;
  }
  pa_context_set_subscribe_callback(c, on_event, p);
  pa_operation_unref(pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT, nullptr, nullptr));
  self->count_consumers();
  struct timeval tv;
  pa_timeval_add(pa_gettimeofday(&tv), std::chrono::microseconds(k_tick).count());
  self->tick_ = self->api_->time_new(self->api_, &tv, on_tick, p);
  self->on_ready_();
}

void PulseVirtualSource::on_tick(pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* p) {
  auto* self = self_of(p);
  // A tick the machine held back past what the pipe holds may let the server run dry: said in
  // the log, where a gap in a recording can be traced to it.
  const auto now = std::chrono::steady_clock::now();
  if (self->consuming_ && self->last_tick_ && now - *self->last_tick_ > k_tick + k_held_back)
    self->held_back_.add(std::chrono::duration_cast<std::chrono::milliseconds>(now - *self->last_tick_));
  self->report_held_back(self->held_back_.due(now));
  self->last_tick_ = now;
  struct timeval tv;
  pa_timeval_add(pa_gettimeofday(&tv), std::chrono::microseconds(k_tick).count());
  api->time_restart(e, &tv);
  // Another process of the user may have broken the ring; the program's writes are refused
  // until it is put right, and nobody hears them.
  if (auto broken = self->ring_.keep_own()) return self->end_with(*broken);
  self->feed();
}

// Reads the ring at the pace of the device clock and no faster, as a driver does, and passes
// silence where nothing was written yet (read_pos then runs ahead and the writer restarts its
// lead). The lead the writer keeps is its margin for a late write: reading ahead would eat it.
// PulseAudio's pipe source posts at once whatever it reads, so the clock is ours; PipeWire
// takes from the pipe on its graph clock, so what it took is what is due.
void PulseVirtualSource::feed() {
  if (!consuming_ || stopping_) return;
  int queued = 0;
  if (ioctl(pipe_fd_, FIONREAD, &queued) != 0) queued = pipe_bytes_;
  const std::size_t waiting = static_cast<std::size_t>(std::clamp(queued, 0, pipe_bytes_)) / k_sample_bytes;
  const std::size_t room = static_cast<std::size_t>(pipe_bytes_) / k_sample_bytes - waiting;
  const std::uint64_t due = paced_by_pipe_ ? (waiting < k_pipewire_fill ? k_pipewire_fill - waiting : 0)
                                           : pacer_->due(std::chrono::steady_clock::now());
  const std::uint64_t n = std::min<std::uint64_t>(due, room);
  if (n == 0) return;
  block_.resize(static_cast<std::size_t>(n));
  std::size_t taken = 0;
  // A ring cut short meanwhile gives silence this time; the next tick sizes it again.
  if (ring_.access([&](VmicRingView ring) {
        taken = take_vmic_ring(ring, block_);
        pass_vmic_silence(ring, n - taken);
      }))
    taken = 0;
  std::fill(block_.begin() + static_cast<std::ptrdiff_t>(taken), block_.end(), 0.0f);
  ssize_t written = write(pipe_fd_, block_.data(), block_.size() * k_sample_bytes);
  if (written < 0 && errno != EAGAIN) return end_with(errno_text("write ", pipe_path_));
  pacer_->sent(n);
}

void PulseVirtualSource::report_held_back(std::optional<ThrottledTally::Report> report) {
  if (!report) return;
  std::string line = "held back for " + std::to_string(report->longest.count()) + " ms";
  if (report->count > 1)
    line += " (the longest of " + std::to_string(report->count) + " ticks held back since the last such line)";
  stand_in_log("vemora-vmicd", line);
}

void PulseVirtualSource::on_event(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* p) {
  self_of(p)->count_consumers();
}

void PulseVirtualSource::count_consumers() {
  if (stopping_) return;
  pa_operation_unref(pa_context_get_source_output_info_list(context_, on_source_output, this));
}

void PulseVirtualSource::on_source_output(pa_context*, const pa_source_output_info* info, int eol, void* p) {
  auto* self = self_of(p);
  if (eol == 0) {
    if (info->source == self->source_index_ && !info->corked) ++self->consumers_seen_;
    return;
  }
  bool consuming = eol > 0 && self->consumers_seen_ > 0;
  self->consumers_seen_ = 0;
  self->set_consuming(consuming);
}

void PulseVirtualSource::set_consuming(bool consuming) {
  if (consuming == consuming_) return;
  // What held the reading back is told before the reading ends.
  if (!consuming) report_held_back(held_back_.flush(std::chrono::steady_clock::now()));
  stand_in_log("vemora-vmicd", consuming ? "a program records: reading the ring" : "nobody records");
  consuming_ = consuming;
  pacer_.emplace(std::chrono::steady_clock::now(), k_max_owed);
  if (!consuming) return;
  // A ring cut short meanwhile keeps its backlog; the next tick sizes it again.
  ring_.access([](VmicRingView ring) { skip_vmic_backlog(ring); });
}

void PulseVirtualSource::stop() {
  if (ended_ || stopping_) return;
  stopping_ = true;
  report_held_back(held_back_.flush(std::chrono::steady_clock::now()));
  consuming_ = false;
  if (tick_) {
    api_->time_free(tick_);
    tick_ = nullptr;
  }
  if (lookup_) {
    api_->time_free(lookup_);
    lookup_ = nullptr;
  }
  if (pipe_fd_ >= 0) {
    close(pipe_fd_);
    pipe_fd_ = -1;
  }
  if (source_module_ == PA_INVALID_INDEX) return finish();
  std::uint32_t index = source_module_;
  source_module_ = PA_INVALID_INDEX;
  pa_operation* op = pa_context_unload_module(context_, index, on_unloaded, this);
  if (!op) return finish();
  pa_operation_unref(op);
}

void PulseVirtualSource::on_unloaded(pa_context*, int, void* p) { self_of(p)->finish(); }

// The server removes its pipe with the module; whatever is left of the folder goes here.
void PulseVirtualSource::finish() {
  if (!pipe_path_.empty()) unlink(pipe_path_.c_str());
  if (!folder_.empty()) rmdir(folder_.c_str());
  pipe_path_.clear();
  folder_.clear();
  ended_ = true;
  on_end_(end_error_);
}

}  // namespace vemora
