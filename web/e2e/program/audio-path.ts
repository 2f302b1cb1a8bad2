// The shipped audio modules of the page, exposed to the black-box test that drives them inside
// the real program through its DevTools endpoint (the shipped export has no page using them yet).
import * as mixer from '@/lib/audio/virtual-mic-mixer';
import * as nativeAudio from '@/lib/host/native-audio';

(window as unknown as { __vemoraAudioPath: unknown }).__vemoraAudioPath = { ...nativeAudio, ...mixer };
