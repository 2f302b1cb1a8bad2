/*
 * Binds starting, writing and stopping a WAV dump to functions that run through run_blocking. The
 * three bodies work on one WavDumpState, held by reference, and a stream_id tells them which dump
 * is meant.
 */
#include <memory>

#include "app/wiring/command_wiring.h"
#include "core/runtime/task_runtime.h"
#include "core/wav/wav_dump_commands.h"
#include "linux/exclusive_new_files.h"
#include "linux/process_environment.h"
#include "linux/xdg_downloads_folder.h"

namespace vemora {

namespace {

// downloads is built from environment, so environment has to be declared first.
struct WavDumpAdapters {
  ProcessEnvironment environment;
  XdgDownloadsFolder downloads{environment};
  ExclusiveNewFiles files;
};

}  // namespace

void wire_wav_dump_commands(CommandBodies& bodies, WiringContext&, WavDumpState& state) {
  auto wav = std::make_shared<WavDumpAdapters>();
  // A body that throws answers with what it threw, rather than never.
  bodies.wav_dump_start = [wav, &state](const std::string& stream_id, const std::string& file_name,
                                        std::uint32_t sample_rate) {
    // wav is captured by reference here, but the outer closure owns it; it and the arguments have
    // to stay valid until the task is done.
    return run_blocking("{}", [&] { return wav_dump_start(state, wav->downloads, wav->files, stream_id, file_name, sample_rate); });
  };
  // The samples arrive either as JSON or as raw bytes; wav_dump_write receives the variant as it
  // is. Only starting a dump needs the folder and file adapters.
  bodies.wav_dump_write = [&state](const std::variant<Json, Bytes>& body, const OptString& stream_id) {
    return run_blocking("{}", [&] { return wav_dump_write(state, body, stream_id); });
  };
  bodies.wav_dump_stop = [&state](const std::string& stream_id) {
    return run_blocking("{}", [&] { return wav_dump_stop(state, stream_id); });
  };
}

}  // namespace vemora
