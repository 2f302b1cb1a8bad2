import { afterEach, describe, expect, it, vi } from 'vitest';
import { backendSessionOf } from '@/lib/ptt/backend-session';
import { sendPushToTalk } from '@/lib/ptt/session-calls';
import { createReconnection } from '@/lib/reconnection/reconnection';
import { reconnectionSeam } from '@/lib/reconnection/use-reconnection';
import { createSessionTranscript } from '@/lib/session-events/session-transcript';
import { START_STEPS_LIMIT_MS } from './engine';
import { LIVE_SESSIONS_KEY } from './live-session-record';
import { deferred, en, fakeEngine, fakeStream, memoryStorage, namedError, neutralSeams, trackOf, type Deferred, type FakeOptions } from './testing/fake-engine';

afterEach(() => {
  vi.useRealTimers();
});

function quiet() {
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'log').mockImplementation(() => {});
  return { warned: (text: string) => warn.mock.calls.some((c) => String(c[0]).includes(text)) };
}

/** The reconnection machine wired to the engine as the page wires it; the server always answers. */
function reconnectingWith(f: ReturnType<typeof fakeEngine>, onProbe: () => void = () => {}) {
  const machine = createReconnection({
    isStopExpected: () => f.engine.immediate().stopExpected,
    isRecording: () => f.store.get().isAudioRecording,
    backendSessionIds: () => f.engine.getBackendSessionIds(),
    stop: () => f.engine.stopRealtimeSession(false),
    start: () => f.engine.startRealtimeSession({ byReconnect: true }),
    probe: async () => {
      onProbe();
      return { reachable: true };
    },
    setPhase: (reconnectPhase) => f.store.set({ reconnectPhase }),
    showRecordingStopped: () => {},
    showCreditDialog: () => {},
  });
  Object.assign(f.seams, { reconnection: reconnectionSeam(machine) });
  return machine;
}

describe('start', () => {
  it('connects on the live tab, and a second Start while starting or recording changes nothing', async () => {
    const console_ = quiet();
    const gate = deferred();
    const f = fakeEngine({ mic: gate });
    f.store.set({ activeTab: 'summary' });
    const first = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.requests).toContain('POST /api/cloudflare/sessions/new'));
    expect(f.store.get()).toMatchObject({ phase: 'starting', isDataChannelReady: false, runNumber: 1, activeTab: 'realtime' });

    expect(await f.engine.startRealtimeSession()).toBe(false);
    gate.resolve();
    expect(await first).toBe(true);
    expect(f.store.get()).toMatchObject({ phase: 'recording', isAudioRecording: true, isDataChannelReady: true, runNumber: 1 });
    expect(await f.engine.startRealtimeSession()).toBe(false);
    expect(f.store.get().runNumber).toBe(1);
    expect(console_.warned('[WebRTC] ignored duplicate Start while audio session is not idle')).toBe(true);
  });

  it('a start superseded by a user Stop shows nothing', async () => {
    const console_ = quiet();
    const sfuGate = deferred();
    const f = fakeEngine({ sfuGate, sfuStatus: 503, shell: { inDesktopShell: true } });
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.requests).toContain('POST /api/cloudflare/sessions/new'));
    await f.engine.stopRealtimeSession(true);
    sfuGate.resolve();
    expect(await start).toBe(false);
    expect(f.store.get().errorDialog).toBeNull();
    expect(console_.warned('[WebRTC] stale start error suppressed (run superseded)')).toBe(true);
    expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true });
  });

  it('a Stop while the host tells the app version leaves the button usable', async () => {
    quiet();
    const version = deferred<string>();
    const f = fakeEngine({ shell: { isDesktopApp: true, isMacApp: true }, appVersion: version.promise });
    const start = f.engine.startRealtimeSession();
    await f.engine.stopRealtimeSession(true);
    version.resolve('0.7.0');
    expect(await start).toBe(false);
    expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true });
    expect(f.constraints).toEqual([]);
  });

  it('an SFU session created after a user Stop is closed', async () => {
    quiet();
    const sfuGate = deferred();
    const f = fakeEngine({ sfuGate });
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.requests).toContain('POST /api/cloudflare/sessions/new'));
    await f.engine.stopRealtimeSession(true);
    sfuGate.resolve();
    expect(await start).toBe(false);
    await vi.waitFor(() => expect(f.requests).toContain('PUT /api/cloudflare/sessions/sfu-mic-1/tracks/close'));
  });

  type Case = {
    name: string;
    options: Parameters<typeof fakeEngine>[0];
    title: string;
    message: string;
    selected?: string;
  };
  const failed = en('lcRecordingStartFailedTitle');
  const server = en('lcServerConnectFailedTitle');
  const cases: Case[] = [
    {
      name: 'selected mic busy, default busy too',
      options: { selectedMicId: 'usb', userMedia: [namedError('NotReadableError'), namedError('NotReadableError')] },
      title: failed, message: en('lcMicInUse'),
    },
    { name: 'permission refused', options: { userMedia: [namedError('NotAllowedError')] }, title: failed, message: en('lcMicrophone') + en('lcPermissionDeniedMessage') },
    {
      name: 'virtual mic is the default and no other input',
      options: {
        shell: { isDesktopApp: true, isMacApp: true },
        userMedia: [fakeStream('Vemora Virtual Mic', 'vmic')],
        devices: [{ kind: 'audioinput', deviceId: 'vmic', label: 'Vemora  Virtual Mic' }],
      },
      title: failed, message: en('lcMicConnectFailed'),
    },
    { name: '503', options: { sfuStatus: 503 }, title: server, message: en('lcServerBusy') },
    { name: '500', options: { sfuStatus: 500 }, title: server, message: en('lcServerError') },
    { name: '429', options: { sfuStatus: 429 }, title: server, message: en('lcSessionRateLimit') },
    { name: '403', options: { sfuStatus: 403 }, title: server, message: en('lcSessionForbidden') },
    { name: '404', options: { sfuStatus: 404 }, title: server, message: en('lcSessionError') },
    { name: 'mic server-events never opened', options: { mic: new Error('ICE connection timeout') }, title: server, message: en('lcIceTimeout') },
    {
      name: 'desktop server-events never opened',
      options: { shell: { inDesktopShell: true }, desktop: new Error('Desktop ICE connection timeout') },
      title: server, message: en('lcIceTimeout'),
    },
    {
      name: 'computer sound capture failed',
      options: { shell: { inDesktopShell: true }, nativeFails: true },
      title: failed, message: en('lcDesktopConnectFailed'),
    },
    {
      name: 'a desktop text of the pipeline',
      options: { shell: { inDesktopShell: true }, desktop: new Error('Desktop session subscribe failed: 500') },
      title: failed, message: en('lcDesktopConnectFailed'),
    },
    { name: 'another error', options: { mic: new Error('Mic datachannel id missing') }, title: failed, message: en('lcConnectionError') + 'Mic datachannel id missing' },
  ];

  it.each(cases)('failure: $name', async ({ options, title, message }) => {
    quiet();
    const f = fakeEngine({ ...options, shell: { inDesktopShell: true, ...options?.shell } });
    expect(await f.engine.startRealtimeSession()).toBe(false);
    expect(f.store.get().errorDialog).toEqual({ title, message });
    // Everything the start made is released; a new Start is possible at once.
    expect(f.store.get()).toMatchObject({
      phase: 'idle', isDataChannelReady: true, isAudioRecording: false, startedSources: { mic: false, desktop: false },
    });
    expect(f.engine.immediate().stopExpected).toBe(true);
    expect(f.log).toContain('stop_audio_capture all');
    expect(f.log).toContain('mixer stop');
  });

  it('a failed start releases every session it learned, also those a failed pipeline forgot', async () => {
    quiet();
    const f = fakeEngine({ shell: { inDesktopShell: true }, desktop: new Error('Desktop datachannel id missing') });
    await f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.requests.filter((r) => r === 'POST /api/webrtc/cleanup')).toHaveLength(2));
    await vi.waitFor(() => expect(f.requests.filter((r) => r.startsWith('PUT') && r.endsWith('/tracks/close')).sort()).toEqual([
      'PUT /api/cloudflare/sessions/sfu-desktop-1/tracks/close',
      'PUT /api/cloudflare/sessions/sfu-mic-1/tracks/close',
    ]));
  });

  it('a Stop while the pipelines run releases the sessions they learn afterwards', async () => {
    quiet();
    const gate = deferred();
    const f = fakeEngine({ shell: { inDesktopShell: true }, mic: gate, desktop: gate });
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.log).toContain('start_audio_capture loopback'));
    await f.engine.stopRealtimeSession(true);
    const cleanups = () => f.requests.filter((r) => r === 'POST /api/webrtc/cleanup').length;
    expect(cleanups()).toBe(0);
    gate.resolve();
    expect(await start).toBe(false);
    await vi.waitFor(() => expect(cleanups()).toBe(2));
    expect(f.store.get()).toMatchObject({ phase: 'idle', isAudioRecording: false });
  });

  it('outside the shell the message goes to the alert', async () => {
    quiet();
    const f = fakeEngine({ sfuStatus: 429 });
    await f.engine.startRealtimeSession();
    expect(f.alerts).toEqual([en('lcSessionRateLimit')]);
    expect(f.store.get().errorDialog).toBeNull();
  });

  it('426 opens the forced-update dialog without an error dialog', async () => {
    quiet();
    const f = fakeEngine({ sfuStatus: 426, shell: { inDesktopShell: true } });
    expect(await f.engine.startRealtimeSession()).toBe(false);
    expect(f.store.get()).toMatchObject({ errorDialog: null, isUpdateDialogOpen: true, minVersion: 'required', phase: 'idle' });
  });

  it('an SFU session request over 8000 ms reads as no network', async () => {
    quiet();
    vi.useFakeTimers();
    const f = fakeEngine({ sfuStatus: 'hang', shell: { inDesktopShell: true } });
    const start = f.engine.startRealtimeSession();
    await vi.advanceTimersByTimeAsync(7999);
    expect(f.store.get().phase).toBe('starting');
    await vi.advanceTimersByTimeAsync(1);
    expect(await start).toBe(false);
    expect(f.store.get().errorDialog).toEqual({ title: en('lcNetworkOfflineTitle'), message: en('lcNetworkOffline') });
  });

  it.each([
    ['elsewhere exactly', false, { exact: 'usb' }],
    ['on iOS by its plain id', true, 'usb'],
  ])('the selected microphone is asked for %s', async (_name, isIOS, deviceId) => {
    quiet();
    const f = fakeEngine({ shell: { isIOS }, selectedMicId: 'usb' });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(f.constraints).toEqual([{ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true, deviceId } }]);
  });

  it('a busy selected microphone falls back to the default, which becomes the selection', async () => {
    quiet();
    const f = fakeEngine({ selectedMicId: 'usb', userMedia: [namedError('NotReadableError'), fakeStream('Default', 'default-mic')] });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(f.constraints.map((c) => (c.audio as MediaTrackConstraints).deviceId)).toEqual([{ exact: 'usb' }, undefined]);
    expect(f.store.get().selectedMicId).toBe('default-mic');
    expect(f.store.get().settings.audioDeviceId).toBe('default-mic');
  });

  it('the virtual microphone as default input gives the first other input', async () => {
    quiet();
    const physical = fakeStream('USB Mic', 'usb');
    const f = fakeEngine({
      shell: { isDesktopApp: true, isMacApp: true },
      userMedia: [fakeStream('Vemora Virtual Mic', 'vmic'), physical],
      devices: [
        { kind: 'audioinput', deviceId: 'vmic', label: 'Vemora Virtual Mic' },
        { kind: 'audiooutput', deviceId: 'spk', label: 'Speakers' },
        { kind: 'audioinput', deviceId: 'usb', label: 'USB Mic' },
      ],
    });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect((f.constraints[1].audio as MediaTrackConstraints).deviceId).toEqual({ exact: 'usb' });
    expect(trackOf(physical).stopped).toBe(false);
  });

  it('in the shell the microphone is captured natively, and the mixer gets two more tries', async () => {
    quiet();
    const f = fakeEngine({
      shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true },
      seams: { isVirtualMicEnabled: () => true },
    });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(f.constraints).toEqual([]);
    expect(f.log).toEqual(expect.arrayContaining(['relay mic', 'start_audio_capture mic', 'relay loopback', 'start_audio_capture loopback']));
    expect(f.mixer.starts).toBe(3);
    expect(f.elapsed()).toBe(3000);
  });
  it.each([
    ['offline', false, 1],
    ['offline', true, 1],
    ['online', false, 1],
    ['online', true, 0],
  ] as const)('the mixer starts unless the mode is "online" in fullscreen: mode %s, fullscreen %s', async (mode, isFullscreenMode, starts) => {
    quiet();
    const f = fakeEngine({
      shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true },
      seams: { isVirtualMicEnabled: () => true },
    });
    f.mixer.up = true;
    f.store.actions.updateSettings({ mode, isFullscreenMode });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(f.mixer.starts).toBe(starts);
  });

  it.each([
    ['the browser\'s microphone', false],
    ['the host capture', true],
  ])('a Stop while %s is still being acquired releases it once it comes', async (_name, native) => {
    quiet();
    const gate = deferred<MediaStream>();
    const hostAnswer = deferred();
    const f = native
      ? fakeEngine({ shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true }, holdNative: { step: 'start', source: 'mic', gate: hostAnswer } })
      : fakeEngine({ userMedia: [gate.promise] });
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(native ? f.log.includes('start held mic') : f.constraints.length === 1).toBe(true));
    await f.engine.stopRealtimeSession(true);
    const mark = f.log.length;
    const stream = native ? f.relays.mic : fakeStream();
    if (native) hostAnswer.resolve();
    else gate.resolve(stream);
    expect(await start).toBe(false);
    expect(trackOf(stream).stopped).toBe(true);
    if (native) expect(f.log.slice(mark)).toEqual(expect.arrayContaining(['stop_audio_capture mic', 'relay cleanup mic']));
    expect(f.requests).not.toContain('POST /api/cloudflare/sessions/new');
  });

  it('Start on "/r" while a minimum version is pending opens the forced-update dialog and asks for nothing', async () => {
    quiet();
    let checks = 0;
    const f = fakeEngine({ seams: { checkCredit: async () => { checks++; return true; } } });
    // The user closed the dialog the mount opened ("Later").
    f.store.set({ minVersion: '0.8.0', isUpdateDialogOpen: false });
    await f.store.actions.onStartRecording();
    expect(f.store.get()).toMatchObject({ isUpdateDialogOpen: true, phase: 'idle' });
    expect([checks, f.constraints.length, f.requests]).toEqual([0, 0, []]);
    // The auto-start of a new document has no such gate.
    await f.engine.autoStart();
    expect(f.store.get().phase).toBe('recording');
  });

  it('a connected recording turns the microphone levels on, once per pipeline that connects', async () => {
    quiet();
    const gate = deferred();
    const f = fakeEngine({ mic: gate });
    const enabled: unknown[] = [];
    const listener = (event: Event) => enabled.push((event as CustomEvent).detail);
    window.addEventListener('lc-mic-rms-enable', listener);
    try {
      const start = f.engine.startRealtimeSession();
      await vi.waitFor(() => expect(f.hooksByStart).toHaveLength(1));
      expect(enabled).toEqual([]);
      gate.resolve();
      expect(await start).toBe(true);
      expect(enabled).toEqual([true]);
    } finally {
      window.removeEventListener('lc-mic-rms-enable', listener);
    }
  });
});

describe('stop', () => {
  it('waits at most 3000 ms for translations, then translates the rest before the sessions are released', async () => {
    quiet();
    const f = fakeEngine({
      shell: { inDesktopShell: true },
      seams: {
        transcript: { untranslatedIndices: () => [2, 5], textAt: () => 'words', clearSegmentKeys: () => {} },
        translateSegment: async (ctx, index) => {
          const { phase, isDataChannelReady } = f.store.get();
          f.log.push(`translate ${index}`, `${phase} ready=${isDataChannelReady}`);
          glossaries.push(ctx.glossaryTerms);
        },
      },
    });
    const glossaries: unknown[] = [];
    await f.engine.startRealtimeSession({ glossaryTerms: ['Vemora', 'SFU'] });
    f.log.length = 0;
    await f.engine.stopRealtimeSession(true);
    // Each translation is given the recording's glossary.
    expect(glossaries).toEqual([['Vemora', 'SFU'], ['Vemora', 'SFU']]);
    // Idle from step 9, but the button stays disabled until the end.
    expect(f.log).toContain('idle ready=false');
    expect(f.elapsed()).toBe(3000);
    const micCleanup = f.log.indexOf('POST /api/webrtc/cleanup');
    const lastTranslate = f.log.lastIndexOf('translate 5');
    expect(f.log.filter((l) => l.startsWith('translate'))).toEqual(['translate 2', 'translate 5']);
    await vi.waitFor(() => expect(f.requests.filter((r) => r === 'POST /api/webrtc/cleanup')).toHaveLength(2));
    // The computer sound's session goes first (step 6); the microphone's only after the translations.
    expect(f.log.lastIndexOf('POST /api/webrtc/cleanup')).toBeGreaterThan(lastTranslate);
    expect(micCleanup).toBeLessThan(lastTranslate);
    expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true, isAudioRecording: false });
  });

  it('on a window close the sessions are released before the wait', async () => {
    quiet();
    const f = fakeEngine({
      seams: {
        transcript: { untranslatedIndices: () => [0], textAt: () => 'x', clearSegmentKeys: () => {} },
        translateSegment: async () => { f.log.push('translate 0'); },
      },
    });
    await f.engine.startRealtimeSession();
    await f.engine.stopRealtimeSession(true, { releaseBeforeTranslations: true });
    await vi.waitFor(() => expect(f.requests).toContain('POST /api/webrtc/cleanup'));
    expect(f.log.indexOf('GET /api/cloudflare/sessions/sfu-mic-1')).toBeLessThan(f.log.indexOf('translate 0'));
  });

  it('stops waiting once the translations have arrived', async () => {
    quiet();
    let polls = 0;
    const translate = vi.fn(async () => {});
    const f = fakeEngine({
      seams: {
        transcript: { untranslatedIndices: () => (++polls <= 5 ? [1] : []), textAt: () => 'x', clearSegmentKeys: () => {} },
        translateSegment: translate,
      },
    });
    await f.engine.startRealtimeSession();
    await f.engine.stopRealtimeSession(true);
    expect(f.elapsed()).toBe(500);
    expect(translate).not.toHaveBeenCalled();
  });

  it('with the virtual microphone installed keeps the microphone and the mixer, and stops only loopback', async () => {
    quiet();
    const giveBack = vi.fn(async () => {});
    const mic = fakeStream('USB Mic', 'usb');
    const f = fakeEngine({
      shell: { inDesktopShell: true, isDesktopApp: true, isMacApp: true },
      userMedia: [mic],
      seams: { isVirtualMicInstalled: () => true, idleMic: { ...neutralSeams().idleMic, giveBack } },
    });
    f.store.actions.updateSettings({ isMicMuted: true });
    await f.engine.startRealtimeSession();
    expect(trackOf(mic).enabled).toBe(false);
    f.log.length = 0;
    await f.engine.stopRealtimeSession(true);
    expect(giveBack).toHaveBeenCalledWith({ stream: mic, cleanup: null, backend: 'web-media' });
    expect(trackOf(mic)).toMatchObject({ stopped: false, enabled: true });
    expect(f.log).toContain('stop_audio_capture loopback');
    expect(f.log).not.toContain('stop_audio_capture all');
    expect(f.log).toContain('mixer detachTts');
    expect(f.log).not.toContain('mixer stop');
  });

  it('a user Stop that joins the reconnection\'s own stop ends the reconnection, which then restarts nothing', async () => {
    quiet();
    const translation = deferred();
    const translating: number[] = [];
    const f = fakeEngine({
      userMedia: [fakeStream(), fakeStream()],
      seams: {
        transcript: { untranslatedIndices: () => [0], textAt: () => 'x', clearSegmentKeys: () => {} },
        translateSegment: async (_ctx, index) => {
          translating.push(index);
          await translation.promise;
        },
      },
    });
    const machine = reconnectingWith(f);
    expect(await f.engine.startRealtimeSession()).toBe(true);

    // The data channel closed: the machine stops the recording, whose stop waits for its translations.
    f.micHooks()!.requestReconnect('server-events closed');
    await vi.waitFor(() => expect(translating).toEqual([0]));
    const token = machine.running()!;
    const userStop = f.store.actions.onStopRecording();
    expect(token.cancelled).toBe(true);
    expect(f.store.get().reconnectPhase).toBe('idle');
    translation.resolve();
    await userStop;
    await vi.waitFor(() => expect(f.store.get().isDataChannelReady).toBe(true));
    expect(machine.running()).toBeNull();
    expect(f.hooksByStart).toHaveLength(1);
    expect(f.store.get()).toMatchObject({ phase: 'idle', isAudioRecording: false, reconnectPhase: 'idle' });
  });

  it('a reconnection closes both connections of the run it replaces before it asks the server again, and opens the new ones after', async () => {
    quiet();
    const translation = deferred();
    const translating: number[] = [];
    const f = fakeEngine({
      shell: { inDesktopShell: true },
      userMedia: [fakeStream(), fakeStream()],
      seams: {
        transcript: { untranslatedIndices: () => [0], textAt: () => 'x', clearSegmentKeys: () => {} },
        translateSegment: async (_ctx, index) => {
          translating.push(index);
          await translation.promise;
        },
      },
    });
    const machine = reconnectingWith(f, () => f.log.push('probe'));
    expect(await f.engine.startRealtimeSession()).toBe(true);
    const mark = f.log.length;

    // The microphone's connection stays open while the stop waits for the last translation.
    f.micHooks()!.requestReconnect('server-events closed');
    await vi.waitFor(() => expect(translating).toEqual([0]));
    translation.resolve();
    await vi.waitFor(() => expect(f.hooksByStart).toHaveLength(2));
    await vi.waitFor(() => expect(f.store.get()).toMatchObject({ phase: 'recording', reconnectPhase: 'idle' }));
    const steps = ['close desktop pc', 'close mic pc', 'probe', 'POST /api/cloudflare/sessions/new'];
    expect(f.log.slice(mark).filter((line) => steps.includes(line))).toEqual(steps);
  });

  it('a stop that finishes while a newer start still connects leaves that start\'s button disabled', async () => {
    quiet();
    const translation = deferred();
    const connecting = deferred();
    const f = fakeEngine({
      userMedia: [fakeStream(), fakeStream()],
      mic: ['connect', connecting],
      seams: {
        transcript: { untranslatedIndices: () => [0], textAt: () => 'x', clearSegmentKeys: () => {} },
        translateSegment: () => translation.promise,
      },
    });
    await f.engine.startRealtimeSession();
    const stop = f.engine.stopRealtimeSession(true);
    await vi.waitFor(() => expect(f.store.get().phase).toBe('idle'));
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.hooksByStart).toHaveLength(2));
    translation.resolve();
    await stop;
    expect(f.store.get()).toMatchObject({ phase: 'starting', isDataChannelReady: false });
    connecting.resolve();
    expect(await start).toBe(true);
    expect(f.store.get()).toMatchObject({ phase: 'recording', isDataChannelReady: true });
  });

  it('a user Stop supersedes the run and marks the stop expected; a Start clears it', async () => {
    quiet();
    const f = fakeEngine({ userMedia: [fakeStream(), fakeStream()] });
    await f.engine.startRealtimeSession();
    await f.engine.stopRealtimeSession(true);
    expect(f.engine.immediate()).toMatchObject({ runNumber: 2, stopExpected: true });
    await f.engine.startRealtimeSession();
    expect(f.engine.immediate()).toMatchObject({ runNumber: 3, stopExpected: false, phase: 'recording' });
  });
});

describe('ways out', () => {
  const settledYet = (promise: Promise<unknown>) => {
    let settled = false;
    void promise.finally(() => { settled = true; });
    return async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
      return settled;
    };
  };

  it('releases every session of the recording before the stop\'s slower steps, each once, and answers once the releases are answered', async () => {
    quiet();
    const hostStop = deferred();
    const answers = deferred();
    const f = fakeEngine({ shell: { inDesktopShell: true }, holdNative: { step: 'stop', source: 'all', gate: hostStop }, cleanupGate: answers });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    const out = f.engine.stopForExit();
    const done = settledYet(out);
    await vi.waitFor(() => expect(f.log).toContain('stop held all'));
    expect(f.backendReleases.sort()).toEqual(['cleanup be-desktop-1', 'cleanup be-mic-1']);
    expect(f.engine.getBackendSessionIds()).toEqual([]);
    hostStop.resolve();
    await vi.waitFor(() => expect(f.log).toContain('close mic pc'));
    expect(await done()).toBe(false);
    expect(f.engine.holdsSessions()).toBe(true);
    answers.resolve();
    await out;
    expect(f.backendReleases.sort()).toEqual(['cleanup be-desktop-1', 'cleanup be-mic-1']);
    expect(f.engine.holdsSessions()).toBe(false);
  });

  it('a session that a start still under way learns after the way out began is released, and the way out waits for it', async () => {
    quiet();
    // The computer sound's subscribe is answered after the close began; its pipeline goes on after that.
    const desktop = { learnAfter: deferred(), settleAfter: deferred() };
    const f = fakeEngine({ shell: { inDesktopShell: true }, desktop });
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.store.get().isAudioRecording).toBe(true));
    const out = f.engine.stopForExit();
    const done = settledYet(out);
    await vi.waitFor(() => expect(f.backendReleases).toEqual(['cleanup be-mic-1']));
    await vi.waitFor(() => expect(f.log).toContain('close mic pc'));
    expect(await done()).toBe(false);
    desktop.learnAfter.resolve();
    await vi.waitFor(() => expect(f.backendReleases).toEqual(['cleanup be-mic-1', 'cleanup be-desktop-1']));
    expect(await done()).toBe(false);
    desktop.settleAfter.resolve();
    await out;
    expect(await start).toBe(false);
    expect(f.backendReleases).toEqual(['cleanup be-mic-1', 'cleanup be-desktop-1']);
  });

  it('a way out while nothing is held releases nothing and stops nothing', async () => {
    quiet();
    const f = fakeEngine({ shell: { inDesktopShell: true } });
    await f.engine.startRealtimeSession();
    await f.engine.stopRealtimeSession(true);
    await vi.waitFor(() => expect(f.engine.holdsSessions()).toBe(false));
    expect(f.backendReleases).toHaveLength(2);
    f.log.length = 0;
    await f.engine.stopForExit();
    expect(f.backendReleases).toHaveLength(2);
    expect(f.log).toEqual([]);
  });
});

describe('the record of the sessions held, for the next start', () => {
  const recorded = (storage: Storage | ReturnType<typeof memoryStorage>) =>
    (JSON.parse(storage.getItem(LIVE_SESSIONS_KEY) ?? '[]') as Array<{ id: string; page: string }>).map((e) => `${e.page} ${e.id}`);

  it('keeps a recording\'s sessions until their release is answered; the next page releases what a killed run left, once', async () => {
    quiet();
    const storage = memoryStorage();
    const killed = fakeEngine({ shell: { inDesktopShell: true }, storage, page: 'page-1' });
    await killed.engine.startRealtimeSession();
    expect(recorded(storage)).toEqual(['page-1 be-mic-1', 'page-1 be-desktop-1']);

    const next = fakeEngine({ shell: { inDesktopShell: true }, storage, page: 'page-2' });
    next.engine.releaseLeftSessions();
    next.engine.releaseLeftSessions();
    // A second session component of the same page finds nothing left.
    fakeEngine({ storage, page: 'page-2' }).engine.releaseLeftSessions();
    await vi.waitFor(() => expect(recorded(storage)).toEqual([]));
    expect(next.backendReleases).toEqual(['cleanup be-mic-1', 'cleanup be-desktop-1']);
    expect(killed.backendReleases).toEqual([]);

    await next.engine.startRealtimeSession();
    expect(recorded(storage)).toEqual(['page-2 be-mic-1', 'page-2 be-desktop-1']);
    fakeEngine({ storage, page: 'page-2' }).engine.releaseLeftSessions();
    await next.engine.onStopRecording();
    await vi.waitFor(() => expect(recorded(storage)).toEqual([]));
    expect(next.backendReleases).toEqual(['cleanup be-mic-1', 'cleanup be-desktop-1', 'cleanup be-desktop-1', 'cleanup be-mic-1']);
  });

  it('a release that never reached the server stays recorded; a beacon counts as released', async () => {
    quiet();
    const storage = memoryStorage();
    const f = fakeEngine({ shell: { inDesktopShell: true }, storage, page: 'page-1' });
    await f.engine.startRealtimeSession();
    f.engine.releaseByBeacon();
    expect(f.backendReleases).toEqual(['beacon be-mic-1', 'beacon be-desktop-1']);
    expect(recorded(storage)).toEqual([]);

    const offline = deferred();
    const g = fakeEngine({ storage, page: 'page-2', cleanupGate: offline });
    await g.engine.startRealtimeSession();
    await g.engine.onStopRecording();
    offline.reject(new TypeError('Failed to fetch'));
    await vi.waitFor(() => expect(g.engine.holdsSessions()).toBe(false));
    expect(recorded(storage)).toEqual(['page-2 be-mic-1']);
    const later = fakeEngine({ storage, page: 'page-3' });
    later.engine.releaseLeftSessions();
    await vi.waitFor(() => expect(recorded(storage)).toEqual([]));
    expect(later.backendReleases).toEqual(['cleanup be-mic-1']);
  });
});

describe('a start that is stopped, superseded or never answered', () => {
  const loopbackCalls = (log: string[]) => log.filter((l) => l.endsWith('_audio_capture loopback') || l === 'stop_audio_capture all');

  it('the late failure of a stopped start leaves the next recording\'s capture and connection alone', async () => {
    quiet();
    const oldDesktop = deferred();
    const trigger = vi.fn();
    const f = fakeEngine({
      shell: { inDesktopShell: true },
      desktop: [oldDesktop, 'connect'],
      userMedia: [fakeStream(), fakeStream()],
      seams: { reconnection: { trigger, cancel: () => {}, retry: () => {} } },
    });
    const first = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.log).toContain('start_audio_capture loopback'));
    await f.engine.stopRealtimeSession(true);
    expect(await f.engine.startRealtimeSession()).toBe(true);
    const mark = f.log.length;

    oldDesktop.reject(new Error('Desktop ICE connection timeout'));
    expect(await first).toBe(false);
    // Its connections close and drop late: that asks nothing of the running recording.
    f.hooksByStart[0].requestReconnect('disconnected');
    expect(loopbackCalls(f.log.slice(mark))).toEqual([]);
    expect(trigger).not.toHaveBeenCalled();
    expect(f.store.get()).toMatchObject({ phase: 'recording', isAudioRecording: true });
  });

  it('the clean-up of a failed start that finishes after the next start acquired its microphone leaves that capture alone', async () => {
    quiet();
    const hostStop = deferred();
    const f = fakeEngine({
      shell: { isDesktopApp: true, isWindowsApp: true },
      mic: [new Error('Mic datachannel id missing'), 'connect'],
      holdNative: { step: 'stop', source: 'all', gate: hostStop },
    });
    const failed = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.log).toContain('stop held all'));
    const firstRelay = f.relays.mic;
    // The user stops and starts again while the failed start still releases its capture.
    await f.engine.stopRealtimeSession(true);
    expect(await f.engine.startRealtimeSession()).toBe(true);
    const nextRelay = f.relays.mic;
    expect(nextRelay).not.toBe(firstRelay);
    const mark = f.log.length;

    hostStop.resolve();
    expect(await failed).toBe(false);
    expect(trackOf(nextRelay)).toMatchObject({ stopped: false, readyState: 'live' });
    expect(f.log.slice(mark)).not.toContain('relay cleanup mic');
    expect(f.log.slice(mark)).not.toContain('close mic pc');
    expect(f.engine.getMicPeerConnection()).not.toBeNull();
    expect(f.store.get()).toMatchObject({ phase: 'recording', isAudioRecording: true, isDataChannelReady: true });
  });

  it('a stopped start whose computer sound connects late feeds nothing and is released without waiting for its microphone', async () => {
    quiet();
    const micHangs = deferred();
    const desktopLate = deferred();
    const events: string[] = [];
    const f = fakeEngine({
      shell: { inDesktopShell: true },
      mic: micHangs,
      desktop: desktopLate,
      seams: { handleSessionEvent: (source, text) => { events.push(`${source} ${text}`); } },
    });
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.log).toContain('start_audio_capture loopback'));
    const hooks = f.hooksByStart[0];
    hooks.handleSessionEvent('desktop', 'before the stop');
    await f.engine.stopRealtimeSession(true);

    desktopLate.resolve();
    await vi.waitFor(() => expect(f.requests).toContain('POST /api/webrtc/cleanup'));
    expect(f.log).toContain('close desktop pc');
    hooks.handleSessionEvent('desktop', 'after the stop');
    expect(events).toEqual(['desktop before the stop']);
    micHangs.resolve();
    expect(await start).toBe(false);
  });

  it('a start stopped before its computer-sound capture began starts none afterwards', async () => {
    quiet();
    const relay = deferred();
    const f = fakeEngine({ shell: { inDesktopShell: true }, holdNative: { step: 'relay', source: 'loopback', gate: relay }, userMedia: [fakeStream(), fakeStream()] });
    const first = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.log).toContain('relay held loopback'));
    await f.engine.stopRealtimeSession(true);
    expect(await f.engine.startRealtimeSession()).toBe(true);
    const mark = f.log.length;

    relay.resolve();
    expect(await first).toBe(false);
    expect(loopbackCalls(f.log.slice(mark))).toEqual([]);
    expect(f.log.slice(mark)).toContain('relay cleanup loopback');
  });

  const hang = () => deferred();
  it.each([
    { name: 'the microphone push never answers (the page stays "starting")', options: { mic: hang() }, inDesktopShell: false },
    { name: 'a computer-sound call never answers', options: { desktop: hang() }, inDesktopShell: true },
  ])('$name: the start fails at the limit with the connection timeout, and cleans up', async ({ options, inDesktopShell }) => {
    quiet();
    vi.useFakeTimers();
    const f = fakeEngine({ shell: { inDesktopShell }, ...options });
    let settled = false;
    const start = f.engine.startRealtimeSession().finally(() => {
      settled = true;
    });
    await vi.advanceTimersByTimeAsync(START_STEPS_LIMIT_MS - 1);
    expect(settled).toBe(false);
    if (!inDesktopShell) expect(f.store.get()).toMatchObject({ phase: 'starting', isDataChannelReady: false });
    await vi.advanceTimersByTimeAsync(1);
    expect(await start).toBe(false);
    expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true, isAudioRecording: false });
    const said = { title: en('lcServerConnectFailedTitle'), message: en('lcIceTimeout') };
    if (inDesktopShell) expect(f.store.get().errorDialog).toEqual(said);
    else expect(f.alerts).toEqual([said.message]);
    expect(f.log).toContain('stop_audio_capture all');
    await vi.waitFor(() => expect(f.requests).toContain('PUT /api/cloudflare/sessions/sfu-mic-1/tracks/close'));
  });

  it.each([
    ['cancelled', false, 0],
    ['accepted, but the mixer never comes up', true, 3],
  ])('the virtual microphone\'s install question, %s, is asked once per Start', async (_name, answer, mixerStarts) => {
    quiet();
    const f = fakeEngine({
      shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true },
      seams: { isVirtualMicEnabled: () => true },
    });
    const asked: string[] = [];
    f.mixer.checkInstalled = async (onUserDialog) => {
      onUserDialog();
      asked.push('install?');
      return answer;
    };
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(asked).toEqual(['install?']);
    expect(f.mixer.starts).toBe(mixerStarts);
    // A second Start asks again.
    await f.engine.stopRealtimeSession(true);
    await f.engine.startRealtimeSession();
    expect(asked).toEqual(['install?', 'install?']);
  });

  it('the time the user spends with the install question does not count against the start\'s limit', async () => {
    quiet();
    vi.useFakeTimers();
    const f = fakeEngine({
      shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true },
      seams: { isVirtualMicEnabled: () => true },
    });
    const answer = deferred<boolean>();
    f.mixer.checkInstalled = (onUserDialog) => {
      onUserDialog();
      return answer.promise;
    };
    f.mixer.start = async () => { f.mixer.starts++; f.mixer.up = true; return true; };
    let settled = false;
    const start = f.engine.startRealtimeSession().finally(() => {
      settled = true;
    });
    await vi.advanceTimersByTimeAsync(START_STEPS_LIMIT_MS * 2);
    expect([settled, f.store.get().phase]).toEqual([false, 'starting']);
    answer.resolve(true);
    expect(await start).toBe(true);
    expect(f.store.get().phase).toBe('recording');
  });

  it('the limit still ends a start whose steps after the question never answer', async () => {
    quiet();
    vi.useFakeTimers();
    const f = fakeEngine({
      shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true },
      seams: { isVirtualMicEnabled: () => true },
    });
    f.mixer.checkInstalled = async (onUserDialog) => {
      onUserDialog();
      return true;
    };
    f.mixer.start = () => new Promise<boolean>(() => {});
    const start = f.engine.startRealtimeSession();
    await vi.advanceTimersByTimeAsync(START_STEPS_LIMIT_MS);
    expect(await start).toBe(false);
  });

  it('a mixer start that never answers ends the start at the limit, and cleans up', async () => {
    quiet();
    vi.useFakeTimers();
    const f = fakeEngine({
      shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true },
      seams: { isVirtualMicEnabled: () => true },
    });
    f.mixer.start = () => new Promise<boolean>(() => {});
    let settled = false;
    const start = f.engine.startRealtimeSession().finally(() => {
      settled = true;
    });
    await vi.advanceTimersByTimeAsync(START_STEPS_LIMIT_MS - 1);
    expect(settled).toBe(false);
    expect(f.store.get().phase).toBe('starting');
    await vi.advanceTimersByTimeAsync(1);
    expect(await start).toBe(false);
    expect(f.store.get()).toMatchObject({
      phase: 'idle', isDataChannelReady: true, errorDialog: { title: en('lcServerConnectFailedTitle'), message: en('lcIceTimeout') },
    });
    expect(f.log).toContain('stop_audio_capture all');
    expect(f.log).toContain('mixer stop');
    expect(f.requests).not.toContain('POST /api/cloudflare/sessions/new');
  });

  it('a microphone that fails at once is reported while a computer-sound call still hangs', async () => {
    quiet();
    const desktop = deferred();
    const f = fakeEngine({ shell: { inDesktopShell: true }, mic: new Error('Mic datachannel id missing'), desktop });
    let settled = false;
    const start = f.engine.startRealtimeSession().then((ok) => {
      settled = true;
      return ok;
    });
    await vi.waitFor(() => expect(settled).toBe(true));
    expect(await start).toBe(false);
    expect(f.store.get()).toMatchObject({
      phase: 'idle', isDataChannelReady: true,
      errorDialog: { title: en('lcRecordingStartFailedTitle'), message: en('lcConnectionError') + 'Mic datachannel id missing' },
    });
    // The computer sound's session, learned after the clean-up, is released when it comes.
    desktop.resolve();
    await vi.waitFor(() => expect(f.requests.filter((r) => r === 'POST /api/webrtc/cleanup')).toHaveLength(2));
  });

  it.each([
    { name: 'its microphone, still connecting at the limit', late: 'mic' as const },
    { name: 'its computer sound, still connecting when its microphone failed', late: 'desktop' as const },
  ])('a failed start releases what $name learns late, and nothing of the recording started since', async ({ late }) => {
    quiet();
    vi.useFakeTimers();
    const lateGate = deferred();
    const f = fakeEngine({
      shell: { inDesktopShell: true },
      userMedia: [fakeStream(), fakeStream()],
      mic: late === 'mic' ? [lateGate, 'connect'] : [new Error('Mic datachannel id missing'), 'connect'],
      desktop: late === 'desktop' ? [lateGate, 'connect'] : 'connect',
    });
    const failed = f.engine.startRealtimeSession();
    if (late === 'mic') await vi.advanceTimersByTimeAsync(START_STEPS_LIMIT_MS);
    expect(await failed).toBe(false);
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(f.engine.getBackendSessionIds().sort()).toEqual(['be-desktop-2', 'be-mic-2']);

    lateGate.resolve();
    await vi.waitFor(() => expect(f.releases()).toContain(`cleanup be-${late}-1`));
    expect(f.releases().filter((release) => release.endsWith('-2'))).toEqual([]);
    expect(f.store.get()).toMatchObject({ phase: 'recording', isAudioRecording: true });
    expect(f.engine.getBackendSessionIds().sort()).toEqual(['be-desktop-2', 'be-mic-2']);
  });

  it.each([
    { name: 'its SFU session request', at: 'sfu' as const },
    { name: 'its pipelines', at: 'pipeline' as const },
  ])('a stop that is not the user\'s (credit end) during $name ends the start and releases its late sessions', async ({ at }) => {
    quiet();
    const gate = deferred();
    const f = fakeEngine(at === 'sfu' ? { sfuGate: gate } : { mic: gate });
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.requests).toContain(at === 'sfu' ? 'POST /api/cloudflare/sessions/new' : 'GET /api/webrtc/ice-servers'));
    if (at === 'pipeline') await vi.waitFor(() => expect(f.hooksByStart).toHaveLength(1));
    await f.engine.stopRealtimeSession(false);
    gate.resolve();
    expect(await start).toBe(false);
    expect(f.store.get()).toMatchObject({ phase: 'idle', isAudioRecording: false, errorDialog: null });
    await vi.waitFor(() => expect(f.requests).toContain('PUT /api/cloudflare/sessions/sfu-mic-1/tracks/close'));
    if (at === 'pipeline') await vi.waitFor(() => expect(f.requests).toContain('POST /api/webrtc/cleanup'));
  });
});

describe('during a recording', () => {
  it.each([
    { name: 'in the shell a dialog', inDesktopShell: true },
    { name: 'in a browser an alert', inDesktopShell: false },
  ])('a microphone unplugged ends the recording, releases its sessions and says so: $name', async ({ inDesktopShell }) => {
    quiet();
    const mic = fakeStream();
    const f = fakeEngine({ shell: { inDesktopShell }, userMedia: [mic] });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    trackOf(mic).end();
    await vi.waitFor(() => expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true, isAudioRecording: false }));
    await vi.waitFor(() => expect(f.requests).toContain('POST /api/webrtc/cleanup'));
    expect(f.requests).toContain('PUT /api/cloudflare/sessions/sfu-mic-1/tracks/close');
    expect(f.engine.immediate().stopExpected).toBe(true);
    const said = { title: en('lcAudioDeviceNotFound'), message: en('lcMicConnectFailed') };
    if (inDesktopShell) expect(f.store.get().errorDialog).toEqual(said);
    else expect(f.alerts).toEqual([said.message]);
  });

  it.each([
    { name: 'the computer sound', ends: ['loopback'], message: 'lcDesktopConnectFailed' as const },
    { name: 'both, as when the sound server goes away', ends: ['mic', 'loopback'], message: 'lcMicConnectFailed' as const },
  ])('a host capture that ends by itself ends the recording once and releases both sessions: $name', async ({ ends, message }) => {
    quiet();
    const f = fakeEngine({ shell: { inDesktopShell: true, isDesktopApp: true, isWindowsApp: true } });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(Object.keys(f.relays).sort()).toEqual(['loopback', 'mic']);
    for (const source of ends) trackOf(f.relays[source]).end();
    await vi.waitFor(() => expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true, isAudioRecording: false }));
    await vi.waitFor(() => expect(f.requests.filter((r) => r === 'POST /api/webrtc/cleanup')).toHaveLength(2));
    expect(f.requests).toContain('PUT /api/cloudflare/sessions/sfu-mic-1/tracks/close');
    expect(f.log.filter((line) => line.startsWith('stop_audio_capture'))).toEqual(['stop_audio_capture all']);
    expect(f.store.get().errorDialog).toEqual({ title: en('lcAudioDeviceNotFound'), message: en(message) });
  });

  it('a talk-key press while only the computer sound\'s session is known goes nowhere; once the microphone\'s is, to it', async () => {
    const console_ = quiet();
    const micSubscribed = deferred();
    const f = fakeEngine({ shell: { inDesktopShell: true }, mic: micSubscribed });
    const start = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.store.get().phase).toBe('recording'));
    const pressed: string[] = [];
    const calls = {
      base: () => 'http://media.test',
      fetch: async (url: string) => { pressed.push(new URL(url).pathname); return new Response('{}'); },
    };
    const press = () => sendPushToTalk(calls, backendSessionOf(f.store.get(), f.store.actions.backendSessionIdOf, 'mic'), 'start');
    expect(f.engine.getBackendSessionIds()).toEqual(['be-desktop-1']);
    expect(await press()).toBe(false);
    expect(console_.warned('[PTT] No active session')).toBe(true);
    micSubscribed.resolve();
    expect(await start).toBe(true);
    expect(await press()).toBe(true);
    expect(pressed).toEqual(['/api/webrtc/session/be-mic-1/ptt']);
  });

  it('in a browser the alert about an unplugged microphone comes once the recording has stopped', async () => {
    quiet();
    const mic = fakeStream();
    const atAlert: unknown[] = [];
    const f = fakeEngine({
      userMedia: [mic],
      onAlert: () => atAlert.push({ ...f.engine.immediate(), stopped: trackOf(mic).stopped, closed: f.log.includes('close mic pc') }),
    });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    trackOf(mic).end();
    await vi.waitFor(() => expect(atAlert).toHaveLength(1));
    expect(atAlert[0]).toMatchObject({ phase: 'idle', stopped: true, closed: true });
  });

  it('with the virtual microphone installed an unplugged microphone is not handed to the idle pass-through', async () => {
    quiet();
    const giveBack = vi.fn(async () => {});
    const mic = fakeStream('USB Mic', 'usb');
    const f = fakeEngine({
      shell: { inDesktopShell: true, isDesktopApp: true, isMacApp: true },
      userMedia: [mic],
      seams: { isVirtualMicInstalled: () => true, idleMic: { ...neutralSeams().idleMic, giveBack } },
    });
    expect(await f.engine.startRealtimeSession()).toBe(true);
    trackOf(mic).end();
    await vi.waitFor(() => expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true }));
    expect(giveBack).not.toHaveBeenCalled();
    expect(f.log).toContain('stop_audio_capture all');
    expect(f.log).toContain('mixer stop');
  });

  it('a translation arriving while the stop waits lands on its segment; the next recording appends', async () => {
    quiet();
    const translate = vi.fn(async () => {});
    let sent = false;
    const f = fakeEngine({
      userMedia: [fakeStream(), fakeStream()],
      seams: { translateSegment: translate },
      onSleep: (clock) => {
        if (clock < 300 || sent) return;
        sent = true;
        f.micHooks()!.handleSessionEvent('mic', JSON.stringify({ type: 'response.audio_transcript.done', transcript: 'Bonjour à tous.', content_index: 0 }));
      },
    });
    const session = createSessionTranscript(f.store, { scheduleFrame: (callback) => callback(), micPeerConnection: () => null });
    Object.assign(f.seams, { handleSessionEvent: session.handleSessionEvent, transcript: session.transcript });
    const said = (contentIndex: number, text: string) => JSON.stringify({
      type: 'response.user_transcript.done', chat_history: [{ contentIndex, content: [{ text }] }],
    });

    await f.engine.startRealtimeSession();
    f.micHooks()!.handleSessionEvent('mic', said(0, 'Good morning everyone. '));
    await f.engine.stopRealtimeSession(true);
    const { transcriptionArray, interpretationArray } = session.model;
    expect(transcriptionArray.map((e) => e.text)).toEqual(['Good morning everyone. ']);
    expect(interpretationArray.map((e) => e.text)).toEqual(['Bonjour à tous.']);
    expect(translate).not.toHaveBeenCalled();
    expect(f.elapsed()).toBeLessThan(3000);

    expect(await f.engine.startRealtimeSession()).toBe(true);
    f.micHooks()!.handleSessionEvent('mic', said(0, 'Next talk. '));
    expect(transcriptionArray.map((e) => e.text)).toEqual(['Good morning everyone. ', 'Next talk. ']);
  });
});

describe('server sessions', () => {
  type Fake = ReturnType<typeof fakeEngine>;
  interface Way {
    name: string;
    /** The first run's scripts and seams; `late` is what it scripts as connecting late. */
    options?: (late: Deferred<void>) => FakeOptions;
    /** Ends the first run, whose microphone is `mic`. */
    end(f: Fake, late: Deferred<void>, mic: MediaStream): Promise<void>;
  }
  const recorded = async (f: Fake) => expect(await f.engine.startRealtimeSession()).toBe(true);
  const ways: Way[] = [
    { name: 'a user Stop', end: async (f) => { await recorded(f); await f.engine.stopRealtimeSession(true); } },
    {
      name: 'a window close while the translations are still awaited',
      options: () => {
        let polls = 0;
        return { seams: { transcript: { untranslatedIndices: () => (++polls <= 5 ? [1] : []), textAt: () => 'x', clearSegmentKeys: () => {} } } };
      },
      end: async (f) => { await recorded(f); await f.engine.stopRealtimeSession(true, { releaseBeforeTranslations: true }); },
    },
    {
      name: 'the microphone unplugged',
      end: async (f, _late, mic) => {
        await recorded(f);
        trackOf(mic).end();
        await vi.waitFor(() => expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true }));
      },
    },
    {
      name: 'a start whose computer sound failed',
      options: () => ({ desktop: [new Error('Desktop datachannel id missing'), 'connect'] }),
      end: async (f) => { expect(await f.engine.startRealtimeSession()).toBe(false); },
    },
    {
      name: 'a start whose microphone failed while its computer sound still connected',
      options: (late) => ({ mic: [new Error('Mic datachannel id missing'), 'connect'], desktop: [late, 'connect'] }),
      end: async (f, late) => {
        expect(await f.engine.startRealtimeSession()).toBe(false);
        late.resolve();
      },
    },
    {
      name: 'a Stop while both pipelines still connected',
      options: (late) => ({ mic: [late, 'connect'], desktop: [late, 'connect'] }),
      end: async (f, late) => {
        const start = f.engine.startRealtimeSession();
        await vi.waitFor(() => expect(f.hooksByStart).toHaveLength(1));
        await f.engine.stopRealtimeSession(true);
        late.resolve();
        expect(await start).toBe(false);
      },
    },
  ];
  const firstRun = ['cleanup be-desktop-1', 'cleanup be-mic-1', 'close sfu-desktop-1', 'close sfu-mic-1'];
  const bothRuns = [...firstRun, ...firstRun.map((release) => release.replace(/-1$/, '-2'))].sort();

  it.each(ways)('every server session is released exactly once: the first run ended by $name, the next by its Stop', async ({ options, end }) => {
    quiet();
    const late = deferred();
    const mic = fakeStream();
    const f = fakeEngine({ shell: { inDesktopShell: true }, userMedia: [mic, fakeStream()], ...options?.(late) });
    await end(f, late, mic);
    await recorded(f);
    await f.engine.stopRealtimeSession(true);
    await vi.waitFor(() => expect(new Set(f.releases())).toEqual(new Set(bothRuns)));
    expect([...f.releases()].sort()).toEqual(bothRuns);
  });
});

describe('double clicks', () => {
  it('Start on "/" twice creates one document', async () => {
    quiet();
    const credit = deferred<boolean>();
    const create = vi.fn(async () => true);
    const f = fakeEngine({ seams: { checkCredit: () => credit.promise, createDocumentAndRecord: create } });
    const clicks = [f.store.actions.onCreateNewDoc(), f.store.actions.onCreateNewDoc()];
    credit.resolve(true);
    await Promise.all(clicks);
    expect(create).toHaveBeenCalledTimes(1);
  });

  it('Start on "/" is held from the new document until the auto-start on "/r" has begun the start', async () => {
    quiet();
    const glossary = deferred<string[]>();
    let created = 0;
    let creation = true;
    const f = fakeEngine({
      userMedia: [fakeStream(), fakeStream()],
      seams: {
        createDocumentAndRecord: async () => { created++; return creation; },
        buildGlossaryTerms: () => glossary.promise,
      },
    });
    await f.store.actions.onCreateNewDoc();
    expect(created).toBe(1);
    // A click while the route changes, and one while the auto-start asks for the glossary.
    await f.store.actions.onCreateNewDoc();
    expect(created).toBe(1);
    const auto = f.engine.autoStart();
    await f.store.actions.onCreateNewDoc();
    expect(created).toBe(1);
    glossary.resolve(['cell']);
    await auto;
    expect(f.store.get().phase).toBe('recording');
    await f.engine.stopRealtimeSession(true);

    // A document that could not be made holds nothing.
    creation = false;
    await f.store.actions.onCreateNewDoc();
    await f.store.actions.onCreateNewDoc();
    expect(created).toBe(3);
  });

  it('Start on "/r" twice asks for credit once, and a Start after stopping a start still connecting is taken', async () => {
    quiet();
    const credit = deferred<boolean>();
    let checks = 0;
    const connecting = deferred();
    const f = fakeEngine({
      mic: [connecting, 'connect'],
      userMedia: [fakeStream(), fakeStream()],
      seams: { checkCredit: () => { checks++; return credit.promise; } },
    });
    const clicks = [f.store.actions.onStartRecording(), f.store.actions.onStartRecording()];
    credit.resolve(true);
    await vi.waitFor(() => expect(f.hooksByStart).toHaveLength(1));
    expect(checks).toBe(1);
    await f.store.actions.onStopRecording();
    await f.store.actions.onStartRecording();
    expect(f.store.get()).toMatchObject({ phase: 'recording', isAudioRecording: true });
    connecting.resolve();
    await Promise.all(clicks);
  });

  it.each(['loading', 'failed'] as const)('Start on "/r" while the open document is %s starts nothing and asks for nothing', async (load) => {
    const console_ = quiet();
    let checks = 0;
    const f = fakeEngine({ seams: { checkCredit: async () => { checks++; return true; } } });
    f.store.set({ documentLoad: load });
    await f.store.actions.onStartRecording();
    expect([checks, f.hooksByStart.length, f.store.get().phase]).toEqual([0, 0, 'idle']);
    expect(console_.warned('[WebRTC] Start refused: the open document')).toBe(true);
    f.store.set({ documentLoad: 'none' });
    await f.store.actions.onStartRecording();
    expect([checks, f.store.get().phase]).toEqual([1, 'recording']);
  });

  it('a Start refused while starting or recording says so', async () => {
    const console_ = quiet();
    const gate = deferred();
    const f = fakeEngine({ mic: gate });
    const first = f.engine.startRealtimeSession();
    await vi.waitFor(() => expect(f.hooksByStart).toHaveLength(1));
    await f.store.actions.onStartRecording();
    expect(console_.warned('[WebRTC] ignored duplicate Start while audio session is not idle')).toBe(true);
    gate.resolve();
    await first;
  });

  it('a Start while the last stop still translates is taken, and its own Stop stops it', async () => {
    quiet();
    const translation = deferred();
    const translated: string[] = [];
    let untranslated = [0];
    const f = fakeEngine({
      userMedia: [fakeStream(), fakeStream()],
      mic: ['connect', 'connect'],
      seams: {
        transcript: { untranslatedIndices: () => untranslated, textAt: () => 'x', clearSegmentKeys: () => {} },
        translateSegment: async (_ctx, index) => {
          translated.push(`segment ${index}`);
          await translation.promise;
        },
      },
    });
    await f.engine.startRealtimeSession();
    const stopA = f.engine.stopRealtimeSession(true);
    await vi.waitFor(() => expect(translated).toHaveLength(1));
    expect(await f.engine.startRealtimeSession()).toBe(true);
    expect(f.store.get()).toMatchObject({ phase: 'recording', isAudioRecording: true });

    untranslated = [1];
    const stopB = f.engine.stopRealtimeSession(true);
    // The new run ends at once; its translations wait for those of the stop before.
    await vi.waitFor(() => expect(f.store.get()).toMatchObject({ phase: 'idle', isAudioRecording: false, isDataChannelReady: false }));
    expect(f.log.filter((l) => l === 'mixer stop')).toHaveLength(2);
    expect(translated).toEqual(['segment 0']);
    translation.resolve();
    await Promise.all([stopA, stopB]);
    expect(f.store.get()).toMatchObject({ phase: 'idle', isAudioRecording: false, isDataChannelReady: true });
    expect(translated).toEqual(['segment 0', 'segment 1']);
    expect(f.engine.immediate().runNumber).toBe(4);
    expect(f.log.filter((l) => l === 'close mic pc')).toHaveLength(2);
  });

  it('Stop twice runs one stop and translates each segment once', async () => {
    quiet();
    const translate = vi.fn(async () => {});
    const f = fakeEngine({
      seams: {
        transcript: { untranslatedIndices: () => [0], textAt: () => 'x', clearSegmentKeys: () => {} },
        translateSegment: translate,
      },
    });
    await f.engine.startRealtimeSession();
    f.log.length = 0;
    await Promise.all([f.store.actions.onStopRecording(), f.store.actions.onStopRecording()]);
    expect(translate).toHaveBeenCalledTimes(1);
    expect(f.log.filter((l) => l === 'mixer stop')).toHaveLength(1);
    expect(f.engine.immediate().runNumber).toBe(2);
    expect(f.store.get()).toMatchObject({ phase: 'idle', isDataChannelReady: true });
  });
});
