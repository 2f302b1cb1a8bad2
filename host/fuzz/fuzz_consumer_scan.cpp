// What the microphone-consumer scan reads from other programs: /proc/<pid>/stat lines and exe
// links, the process ids that the sound server's clients and streams claim, and the device names
// they chose. Each line of the input is read as all three; then the lines make a process table
// and a microphone with sessions, and the scan's reply must be well-formed JSON whatever bytes
// the names hold.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/consumers/microphone_consumer.h"
#include "core/consumers/process_fields.h"
#include "core/text/json_text.h"

namespace {

using namespace vemora;

class Table : public ProcessTable {
 public:
  std::vector<ProcessEntry> entries;
  std::vector<ProcessEntry> snapshot() override { return entries; }
  std::uint32_t current_pid() override { return 1; }
};

class Sessions : public MicrophoneSessions {
 public:
  MicrophoneEndpointScan scan_result;
  MicrophoneEndpointScan scan() override { return scan_result; }
};

void check_fields(std::string_view line) {
  if (auto pid = parse_process_id(line)) {
    // Only plain decimal digits parse, and they mean what they say.
    std::string_view digits = line;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    if (std::to_string(*pid) != digits) std::abort();
  }
  if (auto stat = parse_proc_stat(line)) {
    auto open = line.find('(');
    auto close = line.rfind(')');
    if (stat->command != line.substr(open + 1, close - open - 1)) std::abort();
  }
  auto exe = executable_of_link(line);
  if (exe.find('/') != std::string::npos || exe.size() > line.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at <= input.size();) {
    auto end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    lines.push_back(input.substr(at, end - at));
    at = end + 1;
  }

  Table table;
  Sessions sessions;
  MicrophoneEndpoint endpoint;
  endpoint.friendly_name = std::string(lines.front());
  if (lines.size() > 1) endpoint.id = std::string(lines[1]);
  endpoint.sessions.emplace();
  std::uint32_t next_pid = 2;
  for (auto line : lines) {
    check_fields(line);
    // A line is a process (named by its stat line or exe link) and a session of the process it
    // claims to be, as a stream's property says.
    auto stat = parse_proc_stat(line);
    std::uint32_t pid = next_pid++;
    table.entries.push_back({pid, stat ? stat->parent_pid : 0, stat ? stat->command : executable_of_link(line)});
    auto claimed = parse_process_id(line);
    endpoint.sessions->push_back(MicrophoneSession{MicrophoneSessionState::Active, claimed ? *claimed : pid});
  }
  sessions.scan_result.endpoints.push_back(endpoint);

  auto result = list_microphone_consumers(sessions, table);
  const auto& consumers = std::get<std::vector<ActiveMicrophoneConsumer>>(result);
  for (const auto& c : consumers) {
    if (c.device_name != endpoint.friendly_name) std::abort();
    // The reply's text is what the page parses: it must hold valid UTF-8 whatever the names held.
    auto text = json_text(to_json(c));
    if (!nlohmann::json::accept(text)) std::abort();
  }
  auto apps = vmic_consumer_apps(consumers);
  for (std::size_t i = 0; i < apps.size(); ++i)
    for (std::size_t j = i + 1; j < apps.size(); ++j)
      if (apps[i] == apps[j]) std::abort();
  return 0;
}
