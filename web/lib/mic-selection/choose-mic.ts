// Choosing a microphone, also while a recording or the idle pass-through runs. A native capture
// is restarted on the new endpoint under the same page-side stream, so the peer connection and
// the mixer go on undisturbed; a web-view capture of the pass-through is opened again; a web-view
// capture of a recording is replaced in the peer connection's audio sender.
import type { TextKey } from '@/lib/i18n/ui-texts';
import type { MediaDevicesLike, MicBackend, NativeCaptureLike } from '@/lib/mic-capture/capture-ports';
import { VIRTUAL_MIC_PATTERN } from '@/lib/mic-capture/capture-ports';

const PROCESSING: MediaTrackConstraints = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };

export interface MicChoiceDeps {
  isDesktopApp: boolean;
  isWindowsApp: boolean;
  isIOS: boolean;
  isRecording(): boolean;
  /** The recording's microphone: its backend tag, stream and peer connection. */
  recordingMic(): { backend: MicBackend | null; stream: MediaStream | null; pc: RTCPeerConnection | null };
  /** The idle pass-through's held microphone backend, or null. */
  passThroughBackend(): MicBackend | null;
  /** Releases the pass-through's microphone and the mixer and brings them up again (queued). */
  reopenPassThrough(): Promise<void>;
  select(deviceId: string): void;
  /** The new stream becomes the session's; its track's `enabled` follows the mute switch. */
  adoptStream(stream: MediaStream): void;
  native: NativeCaptureLike;
  media: Pick<MediaDevicesLike, 'getUserMedia'>;
  alert(key: TextKey): void;
  firstListedId(): string;
}

function alertKeyOf(error: unknown): TextKey {
  const name = (error as { name?: string } | null)?.name;
  if (name === 'NotFoundError') return 'lcAudioDeviceNotFound';
  if (name === 'NotAllowedError') return 'lcAudioDevicePermissionDenied';
  return 'lcAudioDeviceSwitchFailed';
}

async function replaceWebTrack(deps: MicChoiceDeps, deviceId: string): Promise<void> {
  const { stream, pc } = deps.recordingMic();
  if (!deps.isRecording() || !stream || !pc) return;
  if (deps.isIOS) {
    console.warn('[Audio Device] iOS does not support device selection during recording');
    return;
  }
  try {
    const next = await deps.media.getUserMedia({ audio: { ...PROCESSING, deviceId: { exact: deviceId } } });
    const track = next.getAudioTracks()[0];
    const sender = pc.getSenders().find((s) => s.track?.kind === 'audio');
    if (!sender) {
      next.getTracks().forEach((t) => t.stop());
      throw new Error('Audio sender not found in peer connection');
    }
    await sender.replaceTrack(track ?? null);
    stream.getTracks().forEach((t) => t.stop());
    deps.adoptStream(next);
  } catch (error) {
    console.error('[Audio Device] Failed to switch device:', error);
    deps.alert(alertKeyOf(error));
    deps.select(deps.firstListedId());
  }
}

export async function chooseMicrophone(deps: MicChoiceDeps, device: { deviceId: string; label: string }): Promise<void> {
  if (VIRTUAL_MIC_PATTERN.test(device.label)) {
    console.warn('[Audio Device] Vemora Virtual Mic cannot be selected as the source mic');
    return;
  }
  const held = deps.passThroughBackend();
  const live = deps.isRecording() ? deps.recordingMic().backend : held;
  if (deps.isDesktopApp && live !== null && live !== 'web-media') {
    deps.select(device.deviceId);
    if (!deps.isWindowsApp) return;
    try {
      await deps.native.stopAudioCapture('mic');
      await deps.native.startAudioCapture('mic', device.deviceId, 'mic');
    } catch (error) {
      console.error('[Audio Device] native mid-session mic switch failed:', error);
    }
    return;
  }
  if (!deps.isRecording() && held === 'web-media') {
    deps.select(device.deviceId);
    await deps.reopenPassThrough();
    return;
  }
  deps.select(device.deviceId);
  await replaceWebTrack(deps, device.deviceId);
}
