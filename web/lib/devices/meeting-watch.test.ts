import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ActiveMicrophoneConsumer } from '@/lib/host/commands';
import { isMeetingAppConsumer, MEETING_WATCH_MS, startMeetingWatch } from './meeting-watch';
import { en } from './testing/fake-ports';
import type { MeetingNotice } from './virtual-mic-state';

const HEADSET = { deviceId: 'alsa_input.usb-headset', deviceName: 'USB Headset', isVemoraVirtualMic: false };
const LAPTOP = { deviceId: 'alsa_input.pci', deviceName: 'Built-in Mic', isVemoraVirtualMic: false };
const VMIC = { deviceId: 'vemora_virtual_mic', deviceName: 'Vemora Virtual Microphone', isVemoraVirtualMic: true };
const zoom = (device: typeof HEADSET): ActiveMicrophoneConsumer => ({ appId: 'zoom', appName: 'Zoom', ...device });
const firefox = (device: typeof HEADSET): ActiveMicrophoneConsumer => ({ appId: 'firefox-esr', appName: 'Mozilla Firefox', ...device });

const warning = (app: string, device: string): MeetingNotice => ({
  tone: 'warning', text: en('lcMeetingMicMismatch').replace('{app}', app).replace('{device}', device),
});
const success = (app: string): MeetingNotice => ({ tone: 'success', text: en('lcMeetingMicConnected').replace('{app}', app) });

describe('which programs count as meeting programs', () => {
  it.each<[string, string, boolean]>([
    ['chromium', 'Chromium', true],
    ['chrome', 'Google Chrome', true],
    ['firefox-esr', 'Mozilla Firefox', true],
    ['zoom', 'Zoom', true],
    ['teams-for-linux', 'Microsoft Teams', true],
    ['slack', 'Slack', true],
    ['discord', 'Discord', true],
    ['zoom.exe', 'Zoom', true],
    ['', 'Microsoft Edge', true],
    ['parec', 'parec', false],
    ['pw-record', 'pw-record', false],
    ['obs', 'obs', false],
  ])('%s (%s): %s', (appId, appName, want) => {
    expect(isMeetingAppConsumer({ appId, appName })).toBe(want);
  });
});

beforeEach(() => vi.useFakeTimers({ now: 1_000_000 }));
afterEach(() => vi.useRealTimers());

/** A watch over a scripted consumer list that the test changes between checks. */
function watch(initial: ActiveMicrophoneConsumer[]) {
  let listed: ActiveMicrophoneConsumer[] | { error: string } = initial;
  const notices: Array<MeetingNotice | null> = [];
  let calls = 0;
  const stop = startMeetingWatch({
    activeConsumers: async () => {
      calls += 1;
      if (!Array.isArray(listed)) throw listed.error;
      return listed;
    },
    t: en,
    setNotice: (n) => notices.push(n),
    now: () => Date.now(),
  });
  return {
    notices,
    stop,
    calls: () => calls,
    set(next: typeof listed) {
      listed = next;
    },
    /** Runs the checks of the next `ms`. */
    async after(ms: number) {
      await vi.advanceTimersByTimeAsync(ms);
    },
  };
}

describe('the meeting-program watch', () => {
  it('warns once naming the device, then greets the move within 10 s for 3.5 s', async () => {
    const w = watch([zoom(HEADSET), { appId: 'parec', appName: 'parec', ...HEADSET }]);
    await w.after(MEETING_WATCH_MS * 3);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset')]);
    w.set([zoom(VMIC)]);
    await w.after(MEETING_WATCH_MS);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset'), success('Zoom')]);
    await w.after(3400);
    expect(w.notices.length).toBe(2);
    await w.after(200);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset'), success('Zoom'), null]);
    w.stop();
  });

  it('a move seen more than 10 s after the program was last on another microphone only clears the warning', async () => {
    const w = watch([zoom(HEADSET)]);
    await w.after(0);
    // The scan fails for a while: the watch keeps its memory and the notice.
    w.set({ error: 'scan failed' });
    await w.after(15_000);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset')]);
    w.set([zoom(VMIC)]);
    await w.after(MEETING_WATCH_MS);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset'), null]);
    w.stop();
  });

  it('two programs: the first is named, and a change of either one\'s device warns again', async () => {
    const w = watch([zoom(HEADSET), firefox(LAPTOP)]);
    await w.after(MEETING_WATCH_MS * 2);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset')]);
    w.set([zoom(HEADSET), firefox(HEADSET)]);
    await w.after(MEETING_WATCH_MS * 2);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset'), warning('Zoom', 'USB Headset')]);
    // One of them on the virtual microphone: the other still warns, under a new key.
    w.set([zoom(VMIC), firefox(HEADSET)]);
    await w.after(MEETING_WATCH_MS);
    expect(w.notices.at(-1)).toEqual(warning('Mozilla Firefox', 'USB Headset'));
    w.stop();
  });

  it('entries of another shape are passed over', async () => {
    const w = watch([null, { appId: 7 }, 'zoom', zoom(HEADSET)] as unknown as ActiveMicrophoneConsumer[]);
    await w.after(0);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset')]);
    w.stop();
  });

  it('a program on two microphones, one of them the virtual one, counts as right', async () => {
    const w = watch([zoom(HEADSET), zoom(VMIC)]);
    await w.after(MEETING_WATCH_MS * 2);
    expect(w.notices).toEqual([]);
    w.stop();
  });

  it('no meeting program any more clears the notice; the stop clears it and ends the checks', async () => {
    const w = watch([zoom(HEADSET)]);
    await w.after(0);
    w.set([]);
    await w.after(MEETING_WATCH_MS);
    expect(w.notices).toEqual([warning('Zoom', 'USB Headset'), null]);
    w.set([zoom(HEADSET)]);
    await w.after(MEETING_WATCH_MS);
    expect(w.notices.at(-1)).toEqual(warning('Zoom', 'USB Headset'));
    w.stop();
    expect(w.notices.at(-1)).toBeNull();
    const calls = w.calls();
    await w.after(MEETING_WATCH_MS * 3);
    expect(w.calls()).toBe(calls);
  });

  it('a check still running holds back the next one', async () => {
    let release: (list: ActiveMicrophoneConsumer[]) => void = () => {};
    let calls = 0;
    const stop = startMeetingWatch({
      activeConsumers: () => {
        calls += 1;
        return new Promise((resolve) => { release = resolve; });
      },
      t: en, setNotice: () => {}, now: () => Date.now(),
    });
    await vi.advanceTimersByTimeAsync(MEETING_WATCH_MS * 4);
    expect(calls).toBe(1);
    release([]);
    await vi.advanceTimersByTimeAsync(MEETING_WATCH_MS);
    expect(calls).toBe(2);
    stop();
  });

  it('names with "$" patterns and placeholders are put in as they are, once each', async () => {
    const w = watch([{ appId: 'zoom', appName: 'Zoom $& {device}', ...HEADSET, deviceName: 'Mic $1' }]);
    await w.after(0);
    expect(w.notices[0]?.text).toBe(
      'Zoom $& {device} is using “Mic $1”. Select “Vemora Virtual Mic” in the meeting app to send interpreted audio.',
    );
    w.stop();
  });
});
