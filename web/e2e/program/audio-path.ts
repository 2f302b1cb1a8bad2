// The shipped audio modules of the page, exposed to the black-box test that drives them on their
// own, without a recording around them, inside the real program through its DevTools endpoint.
// The mixer is one of its own, under the names the test calls.
import { createVirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import * as nativeAudio from '@/lib/host/native-audio';
import { ttsVolume } from '@/lib/settings/tts-volume';

const mixer = createVirtualMicMixer(ttsVolume);

(window as unknown as { __vemoraAudioPath: unknown }).__vemoraAudioPath = {
  ...nativeAudio,
  startVirtualMicMixer: mixer.start,
  stopVirtualMicMixer: mixer.stop,
  isVirtualMicMixerUp: mixer.isUp,
};
