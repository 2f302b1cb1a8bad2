/*
 * Dumps float samples into a new WAV file, converting each batch to bytes and patching the header
 * sizes after it is written. No closing step is needed for the sizes: they are brought up to date
 * by each successful write.
 */
#include "core/wav/mic_wav_dump.h"

#include <filesystem>
#include <vector>

#include "core/text/placeholders.h"
#include "core/wav/wav_format.h"

namespace vemora {

std::optional<MicWavDump> MicWavDump::create(NewFiles& files, LogSink& log, const std::string& folder,
                                             const std::string& kind, std::uint32_t sample_rate,
                                             std::int64_t unix_seconds) {
  auto name = fill("vemora-cap-{}-{}.wav", {std::to_string(unix_seconds), kind});
  auto path = (std::filesystem::path(folder) / name).string();
  auto created = files.create_new(path);
  if (!created) {
    log.line(fill("[MicDSP] {} WAV dump failed: {}", {kind, created.error()}));
    return std::nullopt;
  }
  auto header = wav_header(sample_rate);
  if (auto e = created.value()->write(header)) {
    log.line(fill("[MicDSP] {} WAV dump failed: {}", {kind, *e}));
    return std::nullopt;  // the file is closed and left on disk
  }
  log.line(fill("[MicDSP] dumping {} WAV \u2192 {}", {kind, path}));
  return MicWavDump(std::move(created.value()));
}

// A failed append returns before the count grows, so the header keeps describing the data written
// earlier.
std::optional<std::string> MicWavDump::write(std::span<const float> samples) {
  std::vector<std::uint8_t> bytes;
  append_pcm16(samples, bytes);
  if (auto e = file_->write(bytes)) return e;
  // Counts sample bytes only; the header written by create is not included.
  count_ += bytes.size();
  return patch_wav_sizes(*file_, count_);
}

}  // namespace vemora
