// The microphone of a start, first success wins: the idle pass-through's hand-over, the host's
// native capture, then the web view's own capture with its fallbacks.
import { VIRTUAL_MIC_PATTERN, type MediaDevicesLike, type MicCapture, type NativeCaptureLike } from '@/lib/mic-capture/capture-ports';
import { stopTracks } from '@/lib/mic-capture/release-capture';
import { ignoreError } from '@/lib/errors/ignore-error';

const PROCESSING: MediaTrackConstraints = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };

export interface MicAcquisitionInputs {
  run: number;
  selectedMicId: string;
  isDesktopApp: boolean;
  isWindowsApp: boolean;
  /** On iOS the selected microphone is asked for by its plain id, not as an exact constraint. */
  isIOS: boolean;
  takeIdleMic: (run: number) => Promise<MicCapture | null>;
  native: NativeCaptureLike;
  media: MediaDevicesLike;
}

export interface AcquiredMic {
  capture: MicCapture;
  /** Set when a fallback chose another microphone, which becomes the selection. */
  selectedMicId?: string;
}

function codeError(code: string): Error {
  return new Error(code);
}

function firstAudioTrack(stream: MediaStream): MediaStreamTrack | undefined {
  return stream.getAudioTracks()[0];
}

async function nativeMic(inputs: MicAcquisitionInputs): Promise<MicCapture | null> {
  let relay: { stream: MediaStream; cleanup: () => void } | null = null;
  try {
    relay = await inputs.native.createNativeCaptureStream('mic');
    await inputs.native.startAudioCapture('mic', inputs.selectedMicId || null, 'mic');
    return { stream: relay.stream, cleanup: relay.cleanup, backend: 'windows-wasapi' };
  } catch (error) {
    console.warn('[Audio] native WASAPI mic failed, falling back to getUserMedia:', error);
    relay?.cleanup();
    await inputs.native.stopAudioCapture('mic').catch((error) => ignoreError('the native microphone failed and is logged above: its capture may never have started', error));
    return null;
  }
}

/** The virtual microphone is never the recording's microphone (desktop app only). */
async function refuseVirtualMic(stream: MediaStream, inputs: MicAcquisitionInputs): Promise<MediaStream> {
  const track = firstAudioTrack(stream);
  if (!inputs.isDesktopApp || !track || !VIRTUAL_MIC_PATTERN.test(track.label)) return stream;
  console.warn('[Audio] Vemora Virtual Mic was selected as Vemora input; retrying with a physical microphone');
  const refusedId = track.getSettings().deviceId ?? '';
  stopTracks(stream);
  const devices = await inputs.media.enumerateDevices();
  const other = devices.find(
    (d) => d.kind === 'audioinput' && d.deviceId !== '' && d.deviceId !== refusedId && !VIRTUAL_MIC_PATTERN.test(d.label),
  );
  if (!other) throw codeError('DEVICE_NOT_FOUND');
  const retried = await inputs.media.getUserMedia({ audio: { deviceId: { exact: other.deviceId }, ...PROCESSING } });
  const retriedTrack = firstAudioTrack(retried);
  if (retriedTrack && VIRTUAL_MIC_PATTERN.test(retriedTrack.label)) {
    stopTracks(retried);
    throw codeError('DEVICE_NOT_FOUND');
  }
  return retried;
}

// Device labels are personal: the log carries ids and label lengths only.
async function logCaptureFailure(phase: string, error: unknown, inputs: MicAcquisitionInputs): Promise<void> {
  let availableAudioInputs: Array<{ deviceId: string; labelLength: number }> = [];
  try {
    availableAudioInputs = (await inputs.media.enumerateDevices())
      .filter((d) => d.kind === 'audioinput')
      .map((d) => ({ deviceId: d.deviceId, labelLength: d.label.length }));
  } catch (error) {
    ignoreError('the list is only for the log', error);
  }
  const e = error as { name?: string; message?: string; constraint?: string } | null;
  console.error('[Audio] getUserMedia (mic) error:', {
    phase, name: e?.name, message: e?.message, constraint: e?.constraint,
    selectedAudioDeviceId: inputs.selectedMicId, availableAudioInputs,
  });
}

async function defaultFallback(reason: string, inputs: MicAcquisitionInputs): Promise<AcquiredMic> {
  console.warn(`[Audio] ${reason} — falling back to default physical mic`);
  const stream = await refuseVirtualMic(await inputs.media.getUserMedia({ audio: { ...PROCESSING } }), inputs);
  const deviceId = firstAudioTrack(stream)?.getSettings().deviceId ?? '';
  return { capture: { stream, cleanup: null, backend: 'web-media' }, selectedMicId: deviceId };
}

async function fallbackOr(code: string, phase: string, reason: string, inputs: MicAcquisitionInputs): Promise<AcquiredMic> {
  try {
    return await defaultFallback(reason, inputs);
  } catch (error) {
    await logCaptureFailure(phase, error, inputs);
    throw codeError(code);
  }
}

async function webMic(inputs: MicAcquisitionInputs): Promise<AcquiredMic> {
  const audio: MediaTrackConstraints = { ...PROCESSING };
  if (inputs.selectedMicId) audio.deviceId = inputs.isIOS ? inputs.selectedMicId : { exact: inputs.selectedMicId };
  let stream: MediaStream;
  try {
    stream = await inputs.media.getUserMedia({ audio });
  } catch (error) {
    await logCaptureFailure('selected-device', error, inputs);
    const name = (error as { name?: string } | null)?.name;
    if (name === 'NotAllowedError') throw codeError('PERMISSION_DENIED');
    if (name === 'NotFoundError') throw codeError('DEVICE_NOT_FOUND');
    if (name === 'NotReadableError' || name === 'TrackStartError' || name === 'AbortError') {
      return fallbackOr('DEVICE_IN_USE', 'busy-fallback', 'selected mic is unavailable or busy', inputs);
    }
    if (name === 'OverconstrainedError' && inputs.selectedMicId) {
      console.warn('[Audio] OverconstrainedError on saved deviceId — falling back to default mic');
      return fallbackOr('DEVICE_NOT_FOUND', 'stale-device-fallback', 'saved deviceId is stale', inputs);
    }
    throw error;
  }
  return { capture: { stream: await refuseVirtualMic(stream, inputs), cleanup: null, backend: 'web-media' } };
}

export async function acquireMicrophone(inputs: MicAcquisitionInputs): Promise<AcquiredMic> {
  const handed = await inputs.takeIdleMic(inputs.run);
  if (handed) return { capture: handed };
  if (inputs.isWindowsApp) {
    const native = await nativeMic(inputs);
    if (native) return { capture: native };
  }
  return webMic(inputs);
}
