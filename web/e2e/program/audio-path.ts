// The shipped audio modules of the page, exposed to the black-box test that drives them on their
// own, without a recording around them, inside the real program through its DevTools endpoint.
import * as mixer from '@/lib/audio/virtual-mic-mixer';
import * as nativeAudio from '@/lib/host/native-audio';

(window as unknown as { __vemoraAudioPath: unknown }).__vemoraAudioPath = { ...nativeAudio, ...mixer };
