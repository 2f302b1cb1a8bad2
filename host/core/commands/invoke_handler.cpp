/*
 * Turns the contract into a table of runnable commands and sends each call to its row. The table
 * is built once, on first use, by pairing every contract row with the body member of the same name
 * and letting the binding check their types. A call is then looked up by name, run on the caller's
 * thread or on the task runtime, and answered through its own respond. Exceptions from a command
 * become error replies on either path.
 */
#include "core/commands/invoke_handler.h"

#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "core/commands/command_binding.h"

namespace vemora {

namespace {

// Each command's body member; the contract says how its arguments are read.
#define VEMORA_BODY(name) {#name, bind_arguments(&CommandBodies::name)}
const std::map<std::string_view, CommandBinding>& bindings() {
  // The keys are views of string literals, so they stay valid for as long as the program runs.
  static const std::map<std::string_view, CommandBinding> all = {
      VEMORA_BODY(get_cursor_position),
      VEMORA_BODY(set_window_geometry),
      VEMORA_BODY(get_app_channel),
      VEMORA_BODY(begin_external_auth),
      VEMORA_BODY(open_external_url),
      VEMORA_BODY(list_audio_devices),
      VEMORA_BODY(start_audio_capture),
      VEMORA_BODY(stop_audio_capture),
      VEMORA_BODY(wav_dump_start),
      {"wav_dump_write", bind_bytes(&CommandBodies::wav_dump_write)},
      VEMORA_BODY(wav_dump_stop),
      VEMORA_BODY(virtual_mic_start),
      VEMORA_BODY(virtual_mic_stop),
      VEMORA_BODY(virtual_mic_write),
      VEMORA_BODY(virtual_mic_is_installed),
      VEMORA_BODY(virtual_mic_is_loaded),
      VEMORA_BODY(virtual_mic_install),
      VEMORA_BODY(virtual_mic_uninstall),
      VEMORA_BODY(virtual_mic_diagnose),
      VEMORA_BODY(virtual_mic_consumer_pos),
      VEMORA_BODY(virtual_mic_consumer_apps),
      VEMORA_BODY(active_microphone_consumers),
      VEMORA_BODY(virtual_display_is_installed),
      VEMORA_BODY(virtual_display_is_loaded),
      VEMORA_BODY(virtual_display_install),
      VEMORA_BODY(virtual_display_uninstall),
      VEMORA_BODY(virtual_display_plug_in),
      VEMORA_BODY(virtual_display_plug_in_offscreen),
      VEMORA_BODY(virtual_display_plug_out),
      VEMORA_BODY(virtual_display_move_offscreen),
      VEMORA_BODY(virtual_display_update_mode),
      VEMORA_BODY(virtual_display_start_capture),
      VEMORA_BODY(virtual_display_stop_capture),
      VEMORA_BODY(virtual_display_get_frame),
      VEMORA_BODY(open_privacy_settings),
  };
  return all;
}
#undef VEMORA_BODY

Reply run_spec(const CommandSpec& spec, const CommandCall& call, const CommandBodies& bodies) {
  try {
    // The reader is built inside the try so that an exception from its construction also becomes a
    // reply.
    ArgReader args(spec.name, call);
    return spec.invoke(args, call, bodies);
  } catch (const ArgumentError& e) {
    return Reply::error(e.what());
  } catch (const std::exception& e) {
    // An async call has no caller above it to answer for it, and its page would wait for ever.
    return Reply::error("Command " + spec.name + " failed: " + e.what());
  }
}

}  // namespace

Reply not_available(std::string_view command) {
  return Reply::error("command " + std::string(command) + " is not available in this build");
}

// Checks the match in both directions: each row needs a body member, and each body member needs a
// row. A command added on one side alone therefore stops the table from being built.
std::vector<CommandSpec> make_command_table(const BridgeContract& contract) {
  std::vector<CommandSpec> table;
  std::set<std::string_view> bound;
  for (const auto& row : contract.commands) {
    auto it = bindings().find(row.name);
    if (it == bindings().end()) throw std::logic_error(row.name + ": the contract's command has no body member");
    // insert reports false for a name already present, which catches a repeated row. The set holds
    // views of the keys in bindings(), not of the rows.
    if (!bound.insert(it->first).second) throw std::logic_error(row.name + ": the contract lists it twice");
    // Calling the binding with the row runs its type check, so a mismatch throws here and not at
    // the first call of the command.
    table.push_back({row.name, row.runs, it->second(row)});
  }
  for (const auto& [name, binding] : bindings())
    if (!bound.count(name)) throw std::logic_error(std::string(name) + ": the body member has no command in the contract");
  return table;
}

const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = make_command_table(bridge_contract());
  return table;
}

// True means that the name was found, not that the command succeeded; failures travel in the
// reply.
bool CommandDispatcher::invoke_handler(CommandCall call) {
  for (const auto& spec : command_table()) {
    if (spec.name != call.command) continue;
    if (spec.runs == CommandRuns::Ui) {
      // The body runs on the thread that called this method, so calls to UI commands must arrive
      // on the UI thread.
      auto reply = run_spec(spec, call, bodies_);
      call.respond(std::move(reply));
    } else {
      // Ownership is shared so that the call is still there for the catch below to answer when
      // spawn throws.
      auto shared = std::make_shared<CommandCall>(std::move(call));
      try {
        // The reference to spec stays valid because the table is static. The task also uses
        // bodies_ through this, so the dispatcher must outlive the tasks it spawns.
        runtime_.spawn([this, &spec, shared] { shared->respond(run_spec(spec, *shared, bodies_)); });
      } catch (const std::exception& e) {
        shared->respond(Reply::error(e.what()));
      }
    }
    return true;
  }
  return false;
}

}  // namespace vemora
