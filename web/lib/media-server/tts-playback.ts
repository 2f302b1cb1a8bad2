import { ignoreError } from '@/lib/errors/ignore-error';
// Where the interpreter voice of a pipeline is heard: through the virtual-microphone mixer when
// it is up (microphone only), else through a hidden audio element of the pipeline.

/** The mixer's side of the hand-off; the session wires the mixer's `attachTts` here. */
export interface TtsHandoff {
  isMixerUp(): boolean;
  attachTts(stream: MediaStream): void;
}

/** No mixer: the voice always plays through the hidden audio element. */
export const NO_MIXER: TtsHandoff = {
  isMixerUp: () => false,
  attachTts: () => {},
};

/** A hidden audio element, created once with autoplay and appended to the page. */
export class HiddenTtsAudio {
  private element: HTMLAudioElement | null = null;

  /** `volumePercent`: the session's voice volume, 0 to 100, read when a voice starts. */
  constructor(private readonly volumePercent: () => number) {}

  play(stream: MediaStream): void {
    if (!this.element) {
      this.element = document.createElement('audio');
      this.element.autoplay = true;
      this.element.hidden = true;
      document.body.appendChild(this.element);
    }
    this.element.srcObject = stream;
    this.element.volume = elementVolume(this.volumePercent());
    this.element.play().catch((error) => ignoreError('the voice stays silent until the next stream', error));
  }

  setVolume(percent: number): void {
    if (this.element) this.element.volume = elementVolume(percent);
  }

  /** Forgets the stream; the element stays for a later voice. */
  detach(): void {
    if (this.element) this.element.srcObject = null;
  }

  remove(): void {
    if (!this.element) return;
    this.element.pause();
    this.element.srcObject = null;
    this.element.remove();
    this.element = null;
  }

  get audio(): HTMLAudioElement | null {
    return this.element;
  }
}

function elementVolume(percent: number): number {
  return Number.isFinite(percent) ? Math.min(1, Math.max(0, percent / 100)) : 1;
}
