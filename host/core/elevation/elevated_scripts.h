#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/environment.h"

namespace vemora {

// A log as text: FF FE starts UTF-16LE (a final odd byte dropped), anything else is UTF-8; each
// invalid sequence or unpaired surrogate becomes U+FFFD.
std::string log_bytes_text(const std::vector<std::uint8_t>& bytes);
// The whole file through log_bytes_text; empty when it cannot be read.
std::string read_log_text(const std::string& path);

// UTF-16 code units of the text and one 0 unit; invalid UTF-8 becomes U+FFFD.
std::u16string to_wide(std::string_view text);

// UTF-16 units as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string wide_text(std::u16string_view units);

// The variable is set, valid UTF-8 and "ARM64" ignoring ASCII case.
bool env_is_arm64(Environment& environment, const std::string& name);

// The machine's native processor is ARM64: from the machine the system reports (when it does),
// else from PROCESSOR_ARCHITEW6432 and then PROCESSOR_ARCHITECTURE.
bool is_arm64(const std::optional<std::string>& native_machine, Environment& environment);

}  // namespace vemora
