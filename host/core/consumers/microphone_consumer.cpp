/*
 * Finds which programs are recording from which microphone by joining two sources: the process
 * table, which gives names and our own process tree, and the audio sessions, which give process
 * ids per endpoint. Sessions are filtered and reduced to one entry per program and device. The two
 * command bodies run this same scan through run_blocking and differ only in what they reply: full
 * records, or just the ids of programs on the virtual microphone.
 */
#include "core/consumers/microphone_consumer.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/consumers/known_apps.h"
#include "core/runtime/task_runtime.h"

namespace vemora {

namespace {

constexpr const char* k_join_error = "join error: {0}";

// Executable names by process id; a later entry with the same id wins.
std::unordered_map<std::uint32_t, std::string> executable_names(const std::vector<ProcessEntry>& entries) {
  // Lowering the names here is what lets the exact comparison with the excluded system programs
  // work.
  std::unordered_map<std::uint32_t, std::string> names;
  for (const auto& e : entries) names[e.pid] = unicode_lower(e.executable);
  return names;
}

}  // namespace

Json to_json(const ActiveMicrophoneConsumer& c) {
  return Json{{"appId", c.app_id},
              {"appName", c.app_name},
              {"deviceId", c.device_id},
              {"deviceName", c.device_name},
              {"isVemoraVirtualMic", c.is_vemora_virtual_mic}};
}

std::variant<std::vector<ActiveMicrophoneConsumer>, std::string> list_microphone_consumers(
    MicrophoneSessions& sessions, ProcessTable& processes) {
  // One snapshot serves both the names and our own tree, so the two agree with each other. It
  // precedes the audio scan, so a program started in between may have no name yet.
  const auto entries = processes.snapshot();
  const auto names = executable_names(entries);
  const auto own = process_tree(entries, processes.current_pid());
  const std::unordered_set<std::uint32_t> own_tree(own.begin(), own.end());

  auto scan = sessions.scan();
  if (scan.error) return *scan.error;

  std::vector<ActiveMicrophoneConsumer> consumers;
  std::set<std::pair<std::string, std::string>> reported;
  for (const auto& endpoint : scan.endpoints) {
    if (!endpoint || !endpoint->sessions) continue;
    const std::string device_name = endpoint->friendly_name.value_or("");
    // An endpoint without an id is known by its name. If both are missing the id is empty, and
    // such endpoints count as one device when duplicates are dropped.
    const std::string device_id = endpoint->id.value_or(device_name);
    const bool is_vmic = ascii_lower(device_name).find("vemora") != std::string::npos;
    for (const auto& session : *endpoint->sessions) {
      if (!session || session->state != MicrophoneSessionState::Active) continue;
      // A session without a process id is treated as process 0 and skipped.
      const std::uint32_t pid = session->process_id.value_or(0);
      if (pid == 0 || own_tree.count(pid)) continue;
      auto name = names.find(pid);
      // A process missing from the snapshot is still reported, for example as "pid:1234".
      std::string app_id = name != names.end() ? name->second : "pid:" + std::to_string(pid);
      if (is_excluded_system_process(app_id)) continue;
      // Duplicates are judged by name and not by process id, so two chrome.exe processes on one
      // device give one entry.
      if (!reported.emplace(app_id, device_id).second) continue;
      auto known = known_app_name(app_id);
      std::string app_name = known ? std::string(*known) : without_exe_suffix(app_id);
      // app_id is moved from only here, after the display name has been derived from it.
      consumers.push_back({std::move(app_id), std::move(app_name), device_id, device_name, is_vmic});
    }
  }
  return consumers;
}

std::vector<std::string> vmic_consumer_apps(const std::vector<ActiveMicrophoneConsumer>& consumers) {
  std::vector<std::string> apps;
  for (const auto& c : consumers)
    if (c.is_vemora_virtual_mic && std::find(apps.begin(), apps.end(), c.app_id) == apps.end())
      apps.push_back(c.app_id);
  return apps;
}

Reply scan_active_consumers(MicrophoneSessions& sessions, ProcessTable& processes) {
  return run_blocking(k_join_error, [&] {
    auto result = list_microphone_consumers(sessions, processes);
    // The error must be ruled out first, since std::get<0> below throws if the variant holds the
    // text.
    if (auto* error = std::get_if<std::string>(&result)) return Reply::error(*error);
    Json list = Json::array();
    for (const auto& c : std::get<0>(result)) list.push_back(to_json(c));
    return Reply::json(std::move(list));
  });
}

Reply list_vmic_consumer_apps(MicrophoneSessions& sessions, ProcessTable& processes) {
  return run_blocking(k_join_error, [&] {
    auto result = list_microphone_consumers(sessions, processes);
    if (auto* error = std::get_if<std::string>(&result)) return Reply::error(*error);
    return Reply::json(Json(vmic_consumer_apps(std::get<0>(result))));
  });
}

}  // namespace vemora
