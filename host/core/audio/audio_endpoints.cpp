/*
 * Flattens the capture and render endpoints of the device directory into one list and turns that
 * list into JSON. A failed listing becomes a failed outcome with a prefixed message.
 */
#include "core/audio/audio_endpoints.h"

#include "core/text/placeholders.h"

namespace vemora {

Outcome<std::vector<WasapiDeviceInfo>> enumerate_audio_endpoints(AudioDeviceDirectory& directory) {
  auto listing = directory.list();
  if (!listing) return Outcome<std::vector<WasapiDeviceInfo>>::failure(fill("DeviceEnumerator: {}", {listing.error()}));
  const auto& l = listing.value();
  std::vector<WasapiDeviceInfo> devices;
  // Without a default capture id, no device is marked as default.
  for (const auto& e : l.captures)
    devices.push_back({e.id, e.name, "capture", l.default_capture_id && *l.default_capture_id == e.id});
  for (const auto& e : l.renders) devices.push_back({e.id, e.name, "render", false});
  return devices;
}

Json to_json(const std::vector<WasapiDeviceInfo>& devices) {
  // Starts as an array, so that no devices give [] and not null.
  auto list = Json::array();
  for (const auto& d : devices) {
    Json j;
    j["id"] = d.id;
    j["name"] = d.name;
    j["device_type"] = d.device_type;
    j["is_default"] = d.is_default;
    list.push_back(std::move(j));
  }
  return list;
}

}  // namespace vemora
