#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/reply.h"
#include "core/wav/wav_dump_state.h"
#include "ports/downloads_folder.h"
#include "ports/new_files.h"

namespace vemora {

// False for names that could leave the Downloads folder or hide in it: separators, a drive
// colon, NUL and control characters, "." and "..".
bool is_valid_dump_file_name(const std::string& name);

Reply wav_dump_start(WavDumpState& state, DownloadsFolder& downloads, NewFiles& files, const std::string& stream_id,
                     const std::string& file_name, std::uint32_t sample_rate);
Reply wav_dump_write(WavDumpState& state, const std::variant<Json, Bytes>& body,
                     const std::optional<std::string>& stream_id);
Reply wav_dump_stop(WavDumpState& state, const std::string& stream_id);

}  // namespace vemora
