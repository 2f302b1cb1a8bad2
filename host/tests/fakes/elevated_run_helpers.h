#pragma once
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/elevation/elevated_scripts.h"
#include "core/text/base64.h"
#include "tests/fakes/fake_driver_ports.h"

namespace vemora {

// A golden file of tests/unit/golden, byte for byte.
inline std::string golden(const std::string& name) {
  std::ifstream in(std::string(VEMORA_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<std::uint8_t> utf16le_with_mark(const std::string& ascii) {
  std::vector<std::uint8_t> out{0xFF, 0xFE};
  for (char c : ascii) {
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

// The script an elevated run was given, decoded from its -EncodedCommand argument.
inline std::string decoded_script(const FakeElevatedRunner::Run& run) {
  auto bytes = base64_decode(run.arguments.back());
  if (!bytes) return {};
  bytes->insert(bytes->begin(), {0xFF, 0xFE});
  return log_bytes_text(*bytes);
}

// The log path of a script: its first Out-File literal, unquoted.
inline std::string log_path_of(const std::string& script) {
  auto start = script.find("Out-File '") + 10;
  std::string path;
  for (auto i = start; i < script.size(); ++i) {
    if (script[i] == '\'') {
      if (script[i + 1] != '\'') break;
      ++i;
    }
    path += script[i];
  }
  return path;
}

// Plays an elevated run that writes `log` (UTF-16 as PowerShell does) and ends with `outcome`.
inline void runner_ends(FakeElevatedRunner& runner, Outcome<std::uint32_t> outcome, std::string log) {
  runner.script = [outcome, log](const FakeElevatedRunner::Run& run) {
    auto bytes = utf16le_with_mark(log);
    std::ofstream(log_path_of(decoded_script(run)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return outcome;
  };
}

}  // namespace vemora
