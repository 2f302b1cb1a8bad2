/*
 * Creates the audio capture, virtual microphone, virtual display and WAV dump states and hands
 * each to the store as a unique pointer, giving up ownership.
 */
#include "core/state/managed_states.h"

#include <memory>

#include "core/audio/audio_capture_state.h"
#include "core/display/virtual_display_state.h"
#include "core/vmic/virtual_mic_state.h"
#include "core/wav/wav_dump_state.h"

namespace vemora {

void manage_program_states(StateStore& states) {
  states.manage(std::make_unique<AudioCaptureState>());
  states.manage(std::make_unique<VirtualMicState>());
  states.manage(std::make_unique<VirtualDisplayState>());
  states.manage(std::make_unique<WavDumpState>());
}

}  // namespace vemora
