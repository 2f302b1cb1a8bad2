// The idle microphone pass-through: while no recording runs, the user's real microphone feeds the
// virtual microphone through the mixer, so that a meeting program that records the virtual
// microphone still hears the user. A Start takes this live microphone instead of opening it again;
// the Stop hands it back. The engine says which start expects the microphone; the pass-through
// asks it nothing. Every change runs in one serial queue, and the conditions are read again after
// every await, because a Start or a Stop can come in meanwhile.
import { VIRTUAL_MIC_PATTERN, type MediaDevicesLike, type MicCapture, type NativeCaptureLike } from '@/lib/mic-capture/capture-ports';
import { releaseMicCapture, stopTracks } from '@/lib/mic-capture/release-capture';
import { ignoreError } from '@/lib/errors/ignore-error';

export const IDLE_MIC_RETRY_MS = 3000;

const PROCESSING: MediaTrackConstraints = { echoCancellation: true, noiseSuppression: true, autoGainControl: true };

export interface PassThroughMixer {
  start(stream: MediaStream, options: { skipInstallCheck: boolean }): Promise<boolean>;
  isUp(): boolean;
  stop(): Promise<void>;
}

export interface PassThroughDeps {
  /** No start, recording or stop is under way (the session's published phase). */
  sessionIdle(): boolean;
  /** Desktop app, the virtual microphone's check finished, and microphone permission where asked. */
  conditionsMet(): boolean;
  isVirtualMicInstalled(): boolean;
  /** The selected microphone: its id (host endpoint) and its label, when known. */
  selectedMic(): { id: string; label?: string };
  native: NativeCaptureLike;
  media: MediaDevicesLike;
  mixer: PassThroughMixer;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface IdlePassThrough {
  /** Recomputes the wanted flag and brings the pass-through in line (queued). */
  refresh(): Promise<void>;
  /** The start of `run` takes the microphone: kept or opened for it by the refresh its phase brings. */
  expectTake(run: number): void;
  /** No start expects it any more (only the start of `run`, when given). */
  forgetTake(run?: number): void;
  /** The live microphone for the start of `run`, if expected, or null (queued). */
  take(run: number): Promise<MicCapture | null>;
  /** The stop's microphone becomes the idle microphone (queued). */
  giveBack(capture: MicCapture): Promise<void>;
  /** Releases the idle microphone and stops the mixer; nothing comes up again until the next refresh. */
  stop(): Promise<void>;
  /** Whether a microphone is held. */
  isUp(): boolean;
  /** The held microphone's backend tag, or null. */
  heldBackend(): MicCapture['backend'] | null;
  /** Releases the held microphone and the mixer, then brings both up again (another device). */
  reopen(): Promise<void>;
}

function deviceNotFound(): Error {
  return new Error('DEVICE_NOT_FOUND');
}

export function createIdlePassThrough(deps: PassThroughDeps): IdlePassThrough {
  const setTimer = deps.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = deps.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  let holder: MicCapture | null = null;
  let wanted = false;
  let expectedRun: number | null = null;
  let retryTimer: unknown = null;
  let tail: Promise<unknown> = Promise.resolve();

  function enqueue<T>(job: () => Promise<T>): Promise<T> {
    const result = tail.then(job);
    tail = result.catch((error) => ignoreError('the caller of the job sees its failure: the queue goes on', error, 'debug'));
    return result;
  }

  const idleWanted = () => deps.sessionIdle() && wanted && deps.isVirtualMicInstalled();
  const pendingStart = () => expectedRun !== null && deps.isVirtualMicInstalled();
  const forgetTake = (run?: number) => {
    if (run === undefined || expectedRun === run) expectedRun = null;
  };
  const keep = () => idleWanted() || pendingStart();

  const release = (capture: MicCapture) => releaseMicCapture(capture, deps.native);

  async function releaseHolder(): Promise<void> {
    const held = holder;
    holder = null;
    if (held) await release(held);
  }

  async function stopMixerIfUp(): Promise<void> {
    if (deps.mixer.isUp()) await deps.mixer.stop().catch((error) => ignoreError("the mixer's teardown lets each step fail on its own", error));
  }

  function scheduleRetry(): void {
    if (!idleWanted() || retryTimer !== null) return;
    retryTimer = setTimer(() => {
      retryTimer = null;
      void enqueue(update).catch((error) => ignoreError('the update logs its own failure and retries', error));
    }, IDLE_MIC_RETRY_MS);
  }

  function cancelRetry(): void {
    if (retryTimer === null) return;
    clearTimer(retryTimer);
    retryTimer = null;
  }

  async function openNative(): Promise<MicCapture> {
    let relay: { stream: MediaStream; cleanup: () => void } | null = null;
    try {
      relay = await deps.native.createNativeCaptureStream('mic');
      await deps.native.startAudioCapture('mic', deps.selectedMic().id || null, 'mic');
      return { stream: relay.stream, cleanup: relay.cleanup, backend: 'windows-wasapi' };
    } catch (error) {
      try {
        relay?.cleanup();
      } catch (error) {
        ignoreError('nothing more to release', error);
      }
      await deps.native.stopAudioCapture('mic').catch((error) => ignoreError('the start failed with its own error: the host capture may never have started', error));
      throw error;
    }
  }

  // The host's endpoint ids mean nothing to the web view: the selected microphone is found by its label.
  async function openInWebView(): Promise<MicCapture> {
    const inputs = (await deps.media.enumerateDevices()).filter((d) => d.kind === 'audioinput');
    const label = deps.selectedMic().label;
    const match = label ? inputs.find((d) => d.label === label && !VIRTUAL_MIC_PATTERN.test(d.label)) : undefined;
    const audio: MediaTrackConstraints = { ...PROCESSING };
    if (match) audio.deviceId = { exact: match.deviceId };
    let stream = await deps.media.getUserMedia({ audio });
    const track = stream.getAudioTracks()[0];
    if (track && VIRTUAL_MIC_PATTERN.test(track.label)) {
      const refusedId = track.getSettings().deviceId ?? '';
      stopTracks(stream);
      const other = inputs.find((d) => d.deviceId !== '' && d.deviceId !== refusedId && !VIRTUAL_MIC_PATTERN.test(d.label));
      if (!other) throw deviceNotFound();
      stream = await deps.media.getUserMedia({ audio: { ...PROCESSING, deviceId: { exact: other.deviceId } } });
      const again = stream.getAudioTracks()[0];
      if (again && VIRTUAL_MIC_PATTERN.test(again.label)) {
        stopTracks(stream);
        throw deviceNotFound();
      }
    }
    return { stream, cleanup: null, backend: 'web-media' };
  }

  async function openMic(): Promise<MicCapture> {
    try {
      return await openNative();
    } catch (error) {
      console.warn('[PassThrough] native mic unavailable, trying WebView capture:', error);
      return openInWebView();
    }
  }

  async function update(): Promise<void> {
    if (!deps.sessionIdle() && !pendingStart()) return;
    if (!keep()) {
      await releaseHolder();
      await stopMixerIfUp();
      return;
    }
    if (holder && deps.mixer.isUp()) return;
    let capture = holder;
    holder = null;
    try {
      await stopMixerIfUp();
      if (!capture) capture = await openMic();
      if (!keep()) {
        await release(capture);
        return;
      }
      const up = await deps.mixer.start(capture.stream, { skipInstallCheck: true });
      if (!up || !deps.mixer.isUp()) {
        if (keep()) {
          holder = capture;
          scheduleRetry();
        } else {
          await release(capture);
        }
        return;
      }
      if (!keep()) {
        await deps.mixer.stop().catch((error) => ignoreError("the mixer's teardown lets each step fail on its own", error));
        await release(capture);
        return;
      }
      holder = capture;
      console.log(
        pendingStart()
          ? '[PassThrough] initialized microphone ready for pending Start'
          : '[PassThrough] original microphone is live while stopped',
      );
    } catch (error) {
      if (capture) await release(capture);
      console.error('[PassThrough] failed to start idle microphone bridge:', error);
      scheduleRetry();
    }
  }

  return {
    refresh() {
      wanted = deps.conditionsMet() && deps.sessionIdle();
      return enqueue(update);
    },
    expectTake(run) {
      expectedRun = run;
    },
    forgetTake,
    take(run) {
      return enqueue(async () => {
        let handed: MicCapture | null = null;
        if (expectedRun === run) {
          handed = holder;
          holder = null;
          // A microphone that ended by itself while idle (its host capture gone) would record
          // silence: the start opens its own.
          if (handed && handed.stream.getAudioTracks().some((track) => track.readyState === 'ended')) {
            console.warn('[PassThrough] idle microphone has ended; the recording opens its own');
            await release(handed);
            handed = null;
          }
          if (handed) console.log('[PassThrough] handed live microphone to recording');
        }
        forgetTake(run);
        return handed;
      });
    },
    giveBack(capture) {
      return enqueue(async () => {
        if (holder && holder.stream !== capture.stream) await releaseHolder();
        holder = capture;
        await update();
      });
    },
    stop() {
      wanted = false;
      forgetTake();
      cancelRetry();
      return enqueue(async () => {
        await releaseHolder();
        await deps.mixer.stop().catch((error) => ignoreError("the mixer's teardown lets each step fail on its own", error));
      });
    },
    isUp: () => holder !== null,
    heldBackend: () => holder?.backend ?? null,
    reopen() {
      return enqueue(async () => {
        await releaseHolder();
        await stopMixerIfUp();
        await update();
      });
    },
  };
}
