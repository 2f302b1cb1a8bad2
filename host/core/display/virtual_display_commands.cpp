/*
 * Connects the virtual display commands to the device control and turns each outcome into a reply.
 */
#include "core/display/virtual_display_commands.h"

namespace vemora {

namespace {

// No text means success and becomes a null reply; a text becomes an error reply.
Reply null_or_error(const std::optional<std::string>& error) { return error ? Reply::error(*error) : Reply::null(); }

}  // namespace

void bind_virtual_display_commands(CommandBodies& bodies, std::shared_ptr<DisplayDeviceControl> control) {
  // Each body holds its own shared pointer, so the control lives as long as any of them does.
  bodies.virtual_display_plug_in = [control](std::uint32_t connector, std::uint32_t edid) {
    return null_or_error(control->plug_in(connector, edid));
  };
  bodies.virtual_display_plug_in_offscreen = [control](std::uint32_t connector, std::uint32_t edid) {
    return null_or_error(control->plug_in_offscreen(connector, edid));
  };
  bodies.virtual_display_plug_out = [control](std::uint32_t connector) {
    return null_or_error(control->plug_out(connector));
  };
  bodies.virtual_display_move_offscreen = [control] { return null_or_error(control->move_offscreen()); };
  bodies.virtual_display_update_mode = [control](std::uint32_t connector, std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t hz) {
    return null_or_error(control->update_mode(connector, width, height, hz));
  };
}

}  // namespace vemora
