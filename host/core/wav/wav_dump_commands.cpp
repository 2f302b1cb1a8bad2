/*
 * Keeps WAV dumps open across separate start, write and stop commands, each found by its stream id
 * in state.streams. Start registers the file, write appends raw bytes and patches the header
 * sizes, and stop removes the entry, patches once more and syncs. The lock is held during the file
 * work too, so these commands take turns even on different streams.
 */
#include "core/wav/wav_dump_commands.h"

#include <filesystem>

#include "core/text/placeholders.h"
#include "core/wav/wav_format.h"

namespace vemora {

namespace {

bool is_printable_or_tab(unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); }

}  // namespace

bool is_valid_dump_file_name(const std::string& name) {
  if (name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the c < 0x20 test,
    // refusing every non-ASCII name.
    auto c = static_cast<unsigned char>(name[i]);
    // Separators and ':' could lead the joined path out of the downloads folder.
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
    // C1 controls, U+0080 to U+009F, in UTF-8.
    if (c == 0xC2 && i + 1 < name.size()) {
      auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

Reply wav_dump_start(WavDumpState& state, DownloadsFolder& downloads, NewFiles& files, const std::string& stream_id,
                     const std::string& file_name, std::uint32_t sample_rate) {
  if (!is_valid_dump_file_name(file_name)) return Reply::error(fill("invalid wav dump file name: {}", {file_name}));
  auto folder = downloads.path();
  if (!folder) return Reply::error(fill("download dir: {}", {folder.error()}));
  auto path = (std::filesystem::path(folder.value()) / file_name).string();

  auto guard = state.lock.lock();
  if (!guard) return Reply::error(k_poisoned_lock_text);
  // Tested before the file is created, so a repeated start leaves no extra file behind.
  if (state.streams.count(stream_id)) return Reply::error(fill("wav dump already active: {}", {stream_id}));
  auto created = files.create_new(path);
  if (!created) return Reply::error(fill("create {}: {}", {path, created.error()}));
  auto header = wav_header(sample_rate);
  if (auto e = created.value()->write(header)) return Reply::error(fill("write header: {}", {*e}));
  // Registered only after the header is written; a failure above leaves the id free for another
  // start.
  state.streams[stream_id] = WavDumpStream{std::move(created.value()), 0};
  return Reply::text(path);
}

Reply wav_dump_write(WavDumpState& state, const std::variant<Json, Bytes>& body,
                     const std::optional<std::string>& stream_id) {
  const Bytes* bytes = std::get_if<Bytes>(&body);
  if (!bytes) return Reply::error("wav_dump_write expects a raw body");
  if (!stream_id) return Reply::error("missing stream-id header");
  for (char c : *stream_id)
    if (!is_printable_or_tab(static_cast<unsigned char>(c))) return Reply::error("missing stream-id header");

  auto guard = state.lock.lock();
  if (!guard) return Reply::error(k_poisoned_lock_text);
  auto it = state.streams.find(*stream_id);
  if (it == state.streams.end()) return Reply::error(fill("no active wav dump: {}", {*stream_id}));
  WavDumpStream& stream = it->second;
  if (auto e = stream.file->write(*bytes)) return Reply::error(fill("write chunk: {}", {*e}));
  // Counted before the patch: if patching fails, the stream stays active and the next successful
  // write patches in the full total.
  stream.count += bytes->size();
  if (auto e = patch_wav_sizes(*stream.file, stream.count)) return Reply::error(fill("patch header: {}", {*e}));
  return Reply::null();
}

Reply wav_dump_stop(WavDumpState& state, const std::string& stream_id) {
  auto guard = state.lock.lock();
  if (!guard) return Reply::error(k_poisoned_lock_text);
  auto it = state.streams.find(stream_id);
  if (it == state.streams.end()) return Reply::error(fill("no active wav dump: {}", {stream_id}));
  // Moved out first because erase destroys the map's entry. The id is free again even if the patch
  // or sync below fails.
  WavDumpStream stream = std::move(it->second);
  state.streams.erase(it);
  // Leaving this function closes the file, whatever the outcome.
  if (auto e = patch_wav_sizes(*stream.file, stream.count)) return Reply::error(fill("final patch: {}", {*e}));
  if (auto e = stream.file->sync()) return Reply::error(fill("sync: {}", {*e}));
  return Reply::null();
}

}  // namespace vemora
