// The host's hot paths and their baselines. Names are "figure/..." and "baseline/..."; scripts/bench
// turns them into ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "assets/embedded_assets.h"
#include "core/assets/asset_serving.h"
#include "core/audio/chunk_pipeline.h"
#include "core/headless/command_line.h"
#include "core/text/base64.h"
#include "core/vmic/virtual_mic_commands.h"
#include "tests/fakes/fake_shared_sections.h"
#include "tests/fakes/in_process_bridge.h"

using namespace vemora;

namespace {

constexpr std::size_t k_block_samples = 1920;  // 40 ms of mono f32 at 48 kHz: 7,680 bytes
constexpr std::size_t k_block_bytes = k_block_samples * 4;

// A fixed formula rather than random data, so every run measures the same bytes.
std::vector<std::uint8_t> speech_block() {
  std::vector<float> samples(k_block_samples);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
  samples[7] = 1.7f;  // one sample to clamp
  std::vector<std::uint8_t> bytes(k_block_bytes);
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

// Encoded once and kept, so that repeated calls cost the benchmarks almost nothing. 7,680 bytes
// divide evenly by three and give 10,240 characters without padding.
const std::string& block_text() {
  static const std::string text = base64_encode(speech_block());
  return text;
}

// A textbook decoder: table lookup, no checks beyond the length. What "plain" means in the table.
void plain_base64_decode(std::string_view text, std::vector<std::uint8_t>& out) {
  // Built on the first call. Characters outside the alphabet, "=" among them, keep the value 0 and
  // decode like "A" instead of being refused.
  static const auto table = [] {
    std::array<std::uint8_t, 256> t{};
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(a[i])] = static_cast<std::uint8_t>(i);
    return t;
  }();
  // The length must be a multiple of four, as the loop reads four characters at a time. "TWE=" has
  // one pad character, so the output is 4 / 4 * 3 - 1 = 2 bytes.
  std::size_t pad = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
  out.resize(text.size() / 4 * 3 - pad);
  std::size_t o = 0;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t v = (table[static_cast<unsigned char>(text[i])] << 18) |
                      (table[static_cast<unsigned char>(text[i + 1])] << 12) |
                      (table[static_cast<unsigned char>(text[i + 2])] << 6) | table[static_cast<unsigned char>(text[i + 3])];
    // For "TWE=" the four values 19, 22, 4 and 0 join to 0x4D6100. The first two bytes, "Ma", are
    // stored, and the size checks drop the third, which is only padding.
    out[o++] = static_cast<std::uint8_t>(v >> 16);
    if (o < out.size()) out[o++] = static_cast<std::uint8_t>(v >> 8);
    if (o < out.size()) out[o++] = static_cast<std::uint8_t>(v);
  }
}

void baseline_memcpy_block(benchmark::State& state) {
  auto from = speech_block();
  std::vector<std::uint8_t> to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    // Without this and the next line the compiler could see that nobody reads the copy and leave
    // it out.
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(baseline_memcpy_block)->Name("baseline/memcpy_7680");

void baseline_plain_decode(benchmark::State& state) {
  // Declared outside the loop, so that later rounds reuse the buffer and the decoding is measured
  // rather than the allocation. The strict decoder below is set up alike to keep the two
  // comparable.
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    plain_base64_decode(block_text(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(baseline_plain_decode)->Name("baseline/plain_base64_decode_10240");

void figure_strict_decode(benchmark::State& state) {
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    if (!base64_decode_into(block_text(), out)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(figure_strict_decode)->Name("figure/strict_base64_decode_10240");

// The command body as the program runs it: decode, clamp, ring store with the pull-back rule.
// The reader stands still, so most writes are pulled back: the rule's costly case.
void figure_virtual_mic_write(benchmark::State& state) {
  FakeSharedSections sections;
  sections.set_up();
  VirtualMicCommands commands(sections);
  VirtualMicState mic;
  // Done before the loop, so that the timed calls are writes and nothing else.
  commands.start(mic);
  std::vector<double> took;
  // Room for 1,048,576 timings, so that the vector does not move its content in the middle of a
  // run of up to that many rounds.
  took.reserve(1 << 20);
  for (auto _ : state) {
    // The library reports averages over many rounds; a percentile needs the time of each single
    // write. The clock readings and the push are themselves part of the library's figure.
    auto begin = std::chrono::steady_clock::now();
    Reply reply = commands.write(block_text(), mic);
    took.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
    if (!reply.ok) state.SkipWithError("write refused");
  }
  if (!took.empty()) {
    std::sort(took.begin(), took.end());
    // With 1,000 timings this is index 990, with 100 it is index 99, the slowest. The index stays
    // below the size for any vector that is not empty.
    state.counters["p99_us"] = took[took.size() * 99 / 100];
  }
}
BENCHMARK(figure_virtual_mic_write)->Name("figure/virtual_mic_write");

// Builds the event's text as a real sink would need it and keeps just the latest, so that
// formatting counts towards the figure but no output does.
class DumpingSink : public EventSink {
 public:
  void emit(std::string_view name, const Json& payload) override {
    text = format_event_line(name, payload);
    benchmark::DoNotOptimize(text.data());
  }
  std::string text;
};

void baseline_memcpy_chunk(benchmark::State& state) {
  std::vector<std::uint8_t> from(k_chunk_bytes, 7), to(k_chunk_bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(baseline_memcpy_chunk)->Name("baseline/memcpy_chunk_7680");

// One 20 ms stereo f32 chunk of a microphone: fold to mono, level control, base64, event JSON.
void figure_capture_chunk(benchmark::State& state) {
  ChunkPipeline pipeline("mic", MicDumps{});
  DumpingSink sink;
  std::vector<std::uint8_t> chunk(k_chunk_bytes);
  // Two floats a frame, left and right. Dividing i by 2 gives both the same value, so samples 0
  // and 1 share one point of the sine.
  for (std::size_t i = 0; i < k_chunk_frames * 2; ++i) {
    float v = 0.2f * std::sin(0.03f * static_cast<float>(i / 2));
    std::memcpy(chunk.data() + i * 4, &v, 4);
  }
  for (auto _ : state) {
    // One whole chunk goes in per round, matching the 20 ms the figure is named after. The copy
    // into the fifo is part of the measured time.
    pipeline.fifo().insert(pipeline.fifo().end(), chunk.begin(), chunk.end());
    pipeline.send_chunks(sink);
  }
}
BENCHMARK(figure_capture_chunk)->Name("figure/capture_chunk_20ms");

// The page's channel in process: message parse, the router's checks, argument decoding, the body
// and the reply message.
void figure_bridge(benchmark::State& state, const std::string& command, const Json& payload) {
  // Declared before the bridge, whose callback writes to it, so that it is destroyed after the
  // bridge.
  std::string last_reply;
  InProcessBridge bridge([&last_reply](std::string m) { last_reply = std::move(m); });
  bridge.vmic.start(bridge.mic);
  // The message is built once; its cost stays out of the rounds, in baseline_parse too.
  const std::string text = InProcessBridge::message(command, payload);
  for (auto _ : state) {
    bridge.endpoint->receive(text);
    // A reply containing this marker ends the benchmark with the reply as its error text, so that
    // it does not pass for a normal result. The search runs in every round and is part of the
    // figure.
    if (last_reply.find("\"13\"") != std::string::npos) state.SkipWithError(last_reply.c_str());
  }
}
// What reading the message alone costs, for scale.
void baseline_parse(benchmark::State& state, const std::string& command, const Json& payload) {
  const std::string text = InProcessBridge::message(command, payload);
  for (auto _ : state) benchmark::DoNotOptimize(Json::parse(text));
}
BENCHMARK_CAPTURE(baseline_parse, small, "get_app_channel", Json::object())->Name("baseline/parse_get_app_channel");
BENCHMARK_CAPTURE(baseline_parse, vmic, "virtual_mic_write", Json{{"samplesB64", block_text()}})
    ->Name("baseline/parse_virtual_mic_write");
BENCHMARK_CAPTURE(figure_bridge, small, "get_app_channel", Json::object())->Name("figure/bridge_get_app_channel");
BENCHMARK_CAPTURE(figure_bridge, vmic, "virtual_mic_write", Json{{"samplesB64", block_text()}})
    ->Name("figure/bridge_virtual_mic_write");

// The table is made on first use and shared by the asset benchmarks, so building it is not
// repeated for each.
const EmbeddedAssetTable& assets() {
  static auto table = make_embedded_asset_table();
  return *table;
}

std::string largest_script() {
  std::string best;
  std::size_t best_size = 0;
  // Of scripts with equal size the first one listed stays, and a table without scripts gives an
  // empty path.
  for (const auto& path : assets().paths())
    if (path.ends_with(".js"))
      if (auto bytes = assets().get(path); bytes && bytes->size() > best_size) best = path, best_size = bytes->size();
  return best;
}

// Every round goes through serve_asset from the start, so whatever work it does per request is
// measured.
void figure_asset(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto served = serve_asset(assets(), path);
    if (!served) state.SkipWithError("no asset");
    benchmark::DoNotOptimize(served->bytes.data());
  }
  state.SetLabel(path);
}

// Fetches the content before the loop and times just the copy: the least that handing out the same
// asset could cost.
void baseline_asset_memcpy(benchmark::State& state, const std::string& path) {
  auto plain = *assets().get(path);
  std::vector<std::uint8_t> to(plain.size());
  for (auto _ : state) {
    std::memcpy(to.data(), plain.data(), plain.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(plain.size()) + " bytes");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string script = largest_script();
  // Registered at run time because the largest script is known only after searching the table. It
  // must happen before RunSpecifiedBenchmarks, which runs what is registered by then and applies
  // the command line's filter to it.
  benchmark::RegisterBenchmark("baseline/memcpy_index_html", baseline_asset_memcpy, std::string("/index.html"));
  benchmark::RegisterBenchmark("figure/asset_index_html", figure_asset, std::string("/index.html"));
  benchmark::RegisterBenchmark("baseline/memcpy_largest_script", baseline_asset_memcpy, script);
  benchmark::RegisterBenchmark("figure/asset_largest_script", figure_asset, script);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
