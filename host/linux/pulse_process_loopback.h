#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/audio/frame_pacer.h"
#include "core/audio/stream_mixer.h"
#include "linux/pulse/connection.h"
#include "linux/pulse/record_stream.h"
#include "linux/pulse/sink_input_watch.h"
#include "ports/capture_streams.h"
#include "ports/process_table.h"

namespace vemora {

// Computer sound without our own: every sink input of a process outside the excluded tree is
// recorded on its own (a monitor stream bound to that input), and the streams are mixed on the
// steady clock into one 48 kHz stereo float stream, silent when nothing plays.
class PulseProcessLoopback : public CaptureStream {
 public:
  PulseProcessLoopback(std::shared_ptr<PulseConnection> connection, ProcessTable& processes, std::uint32_t excluded_pid);
  ~PulseProcessLoopback() override;

  std::optional<CaptureError> set_communications_category() override { return std::nullopt; }
  std::optional<CaptureError> start(bool loopback) override;
  bool wait_for_audio(std::chrono::milliseconds timeout) override;
  std::optional<CaptureError> take_packet(std::vector<std::uint8_t>& fifo) override;
  void stop() override;

 private:
  struct Monitor {
    std::uint32_t sink = 0;
    std::unique_ptr<PulseRecordStream> stream;
  };

  void look_at(std::uint32_t sink_input);
  void consider(const PulseSinkInput& info);
  bool excluded(const PulseSinkInput& info);
  void record(std::uint32_t sink, std::uint32_t monitor_source);
  void forget(std::uint32_t sink_input);
  void drain();

  std::shared_ptr<PulseConnection> connection_;
  ProcessTable& processes_;
  std::uint32_t excluded_pid_;
  std::set<std::uint32_t> ours_;  // sink inputs of the excluded tree, never recorded
  std::map<std::uint32_t, Monitor> monitors_;
  std::multimap<std::uint32_t, std::uint32_t> waiting_for_sink_;  // sink index -> sink inputs on it
  PulseSinkInputWatch watch_;
  StreamMixer mixer_;
  std::optional<FramePacer> pacer_;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace vemora
