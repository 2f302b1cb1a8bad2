/*
 * Asks the PulseAudio server for its default names and its devices, and unloads modules, turning
 * libpulse's callbacks into blocking calls. Each request starts an operation that writes into a
 * local variable of the calling function, and complete waits for it while that variable is still
 * in scope.
 */
#include "linux/pulse/devices.h"

#include "linux/pulse/info.h"
#include "linux/pulse/native.h"
#include "linux/pulse/operation.h"

namespace vemora {

namespace {

// libpulse calls this once per device and then once with a non-zero `eol` and no info, so only
// real entries are kept.
template <typename Info>
void on_device(pa_context*, const Info* i, int eol, void* out) {
  if (eol == 0 && i) static_cast<std::vector<PulseDevice>*>(out)->push_back(pulse_device(*i));
}

using Devices = Outcome<std::vector<PulseDevice>, CaptureError>;
using OneDevice = Outcome<std::optional<PulseDevice>, CaptureError>;

// `out` is a reference because the operation already holds its address: the callbacks fill it
// during complete, and it is read only afterwards.
Devices collect(PulseConnection& c, pa_operation* op, std::vector<PulseDevice>& out, const char* what) {
  if (auto e = complete(c, PulseOperation(op), what)) return Devices::failure(*e);
  return out;
}

OneDevice first_of(Devices found) {
  if (!found) return OneDevice::failure(found.error());
  // An empty list is a success without a device, which keeps "not there" apart from "could not
  // ask".
  if (found.value().empty()) return std::optional<PulseDevice>();
  return std::optional<PulseDevice>(found.value().front());
}

}  // namespace

Outcome<PulseServerNames, CaptureError> pulse_server_names(PulseConnection& c) {
  PulseServerNames names;
  auto op = pa_context_get_server_info(
      context_of(c),
      [](pa_context*, const pa_server_info* i, void* out) {
        auto* n = static_cast<PulseServerNames*>(out);
        if (!i) return;
        // The server may have no default, and a std::string must not be assigned a null pointer,
        // so a missing name becomes empty.
        n->default_source = i->default_source_name ? i->default_source_name : "";
        n->default_sink = i->default_sink_name ? i->default_sink_name : "";
      },
      &names);
  if (auto e = complete(c, PulseOperation(op), "server info"))
    return Outcome<PulseServerNames, CaptureError>::failure(*e);
  return names;
}

Devices pulse_sources(PulseConnection& c) {
  std::vector<PulseDevice> out;
  return collect(c, pa_context_get_source_info_list(context_of(c), on_device, &out), out, "list sources");
}

Devices pulse_sinks(PulseConnection& c) {
  std::vector<PulseDevice> out;
  return collect(c, pa_context_get_sink_info_list(context_of(c), on_device, &out), out, "list sinks");
}

OneDevice pulse_source_named(PulseConnection& c, const std::string& name) {
  std::vector<PulseDevice> out;
  return first_of(collect(c, pa_context_get_source_info_by_name(context_of(c), name.c_str(), on_device, &out), out,
                          "look up source"));
}

OneDevice pulse_sink_named(PulseConnection& c, const std::string& name) {
  std::vector<PulseDevice> out;
  return first_of(
      collect(c, pa_context_get_sink_info_by_name(context_of(c), name.c_str(), on_device, &out), out, "look up sink"));
}

// An error means the request could not be completed; otherwise the value tells whether the server
// accepted it. `success` starts at 0, so only an explicit yes gives true.
Outcome<bool, CaptureError> pulse_unload_module(PulseConnection& c, std::uint32_t module) {
  int success = 0;
  auto op = pa_context_unload_module(
      context_of(c), module, [](pa_context*, int ok, void* out) { *static_cast<int*>(out) = ok; }, &success);
  if (auto e = complete(c, PulseOperation(op), "unload module")) return Outcome<bool, CaptureError>::failure(*e);
  return success != 0;
}

}  // namespace vemora
