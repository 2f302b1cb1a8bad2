#include "app/standin_settings.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace vemora {

void apply_standin_settings(AppConfig& config) {
  config.plugins["updater"]["endpoints"] =
      Json::array({std::string(VEMORA_UPDATE_STANDIN_URL) + "/storage/v1/object/public/updates/vemora/{{target}}/latest.json"});
  std::vector<char> exe(4096);
  // readlink writes no terminating zero, so the path is built from the returned count.
  ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) return;
  std::string path(exe.data(), static_cast<std::size_t>(n));
  std::ifstream file(path.substr(0, path.rfind('/')) + "/standin-settings.json");
  if (!file) return;
  // With exceptions turned off, malformed text gives a discarded value, which is not an object and
  // so changes nothing.
  Json settings = Json::parse(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>(), nullptr, false);
  if (!settings.is_object()) return;
  if (auto v = settings.find("version"); v != settings.end() && v->is_string()) config.version = v->get<std::string>();
  if (auto k = settings.find("updaterPubkey"); k != settings.end() && k->is_string())
    config.plugins["updater"]["pubkey"] = k->get<std::string>();
}

}  // namespace vemora
