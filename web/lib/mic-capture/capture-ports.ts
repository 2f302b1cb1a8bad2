// The shapes every microphone user speaks (the session engine, the idle pass-through, the
// microphone choice): a live capture and the host's and the browser's capture calls.
export type MicBackend = 'windows-wasapi' | 'web-media';

/** A live microphone as the engine holds it. */
export interface MicCapture {
  stream: MediaStream;
  /** The relay's release function, or null. */
  cleanup: (() => void | Promise<void>) | null;
  /** "windows-wasapi": native capture relayed into the page; "web-media": captured by the web view. */
  backend: MicBackend;
}

/** The virtual microphone's device label: never a microphone to record from. */
export const VIRTUAL_MIC_PATTERN = /vemora\s+virtual\s+mic/i;

export interface MediaDevicesLike {
  getUserMedia(constraints: MediaStreamConstraints): Promise<MediaStream>;
  enumerateDevices(): Promise<MediaDeviceInfo[]>;
}

export interface NativeCaptureLike {
  createNativeCaptureStream(source: string): Promise<{ stream: MediaStream; cleanup: () => void }>;
  startAudioCapture(mode: string, deviceId?: string | null, source?: string | null): Promise<void>;
  stopAudioCapture(source?: string | null): Promise<void>;
}
