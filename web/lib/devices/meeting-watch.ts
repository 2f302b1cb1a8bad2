// Whether the meeting programs that record a microphone record the virtual one: a program on
// another microphone gets a warning naming that microphone, once per set of program-device
// pairs; moving it to the virtual microphone soon after gives a short success notice.
import type { ActiveMicrophoneConsumer } from '@/lib/host/commands';
import type { TextLookup } from './device-ports';
import type { MeetingNotice } from './virtual-mic-state';

export const MEETING_WATCH_MS = 1500;
export const FIXED_WITHIN_MS = 10_000;
export const SUCCESS_NOTICE_MS = 3500;

// "chromium" is the Linux name of the browser whose Windows name holds "chrome".
const MEETING_APP_WORDS = [
  'chrome', 'chromium', 'msedge', 'microsoft edge', 'firefox', 'brave', 'arc.exe', 'thebrowser', 'opera', 'safari',
  'teams', 'zoom', 'webex', 'ciscocollabhost', 'slack', 'discord',
];

export function isMeetingAppConsumer(consumer: Pick<ActiveMicrophoneConsumer, 'appId' | 'appName'>): boolean {
  const text = `${consumer.appId} ${consumer.appName}`.toLowerCase();
  return MEETING_APP_WORDS.some((word) => text.includes(word));
}

export interface WatchMemory {
  kind: 'unknown' | 'mismatch' | 'correct' | 'none';
  key: string;
  appKeys: string[];
}

export interface LastMismatch {
  appKeys: string[];
  seenAt: number;
}

export const UNKNOWN_MEMORY: WatchMemory = { kind: 'unknown', key: '', appKeys: [] };

/** What one check decides for the notice. */
export type NoticeAction =
  | { kind: 'keep' }
  | { kind: 'show'; notice: MeetingNotice; clearAfterMs?: number }
  | { kind: 'clear' };

export interface WatchStep {
  memory: WatchMemory;
  lastMismatch: LastMismatch | null;
  action: NoticeAction;
}

const distinct = (items: string[]) => [...new Set(items)];
/**
 * Puts each value in at the first occurrence of its placeholder in the template; a value that
 * itself holds a placeholder (a program is named by whoever built it) is not read again.
 */
function fill(template: string, values: Record<string, string>): string {
  const spots = Object.entries(values)
    .map(([name, value]) => ({ at: template.indexOf(`{${name}}`), length: name.length + 2, value }))
    .filter((spot) => spot.at >= 0)
    .sort((a, b) => a.at - b.at);
  let out = '';
  let from = 0;
  for (const spot of spots) {
    if (spot.at < from) continue;
    out += template.slice(from, spot.at) + spot.value;
    from = spot.at + spot.length;
  }
  return out + template.slice(from);
}

/** One check over the consumers already filtered to meeting programs. */
export function classifyMeetingConsumers(
  consumers: ActiveMicrophoneConsumer[],
  previous: WatchMemory,
  lastMismatch: LastMismatch | null,
  now: number,
  t: TextLookup,
): WatchStep {
  const groups = new Map<string, ActiveMicrophoneConsumer[]>();
  for (const c of consumers) {
    const key = (c.appId || c.appName).toLowerCase();
    groups.set(key, [...(groups.get(key) ?? []), c]);
  }
  const mismatched: ActiveMicrophoneConsumer[] = [];
  const correct: ActiveMicrophoneConsumer[] = [];
  for (const entries of groups.values()) (entries.some((e) => e.isVemoraVirtualMic) ? correct : mismatched).push(...entries);

  if (mismatched.length > 0) {
    const key = mismatched.map((e) => `${e.appId}:${e.deviceId}`).sort().join('|');
    const appKeys = distinct(mismatched.map((e) => e.appId.toLowerCase()));
    const memory: WatchMemory = { kind: 'mismatch', key, appKeys };
    const seen = { appKeys, seenAt: now };
    if (previous.kind === 'mismatch' && previous.key === key) return { memory, lastMismatch: seen, action: { kind: 'keep' } };
    const first = mismatched[0];
    const text = fill(t('lcMeetingMicMismatch'), { app: first.appName, device: first.deviceName });
    return { memory, lastMismatch: seen, action: { kind: 'show', notice: { tone: 'warning', text } } };
  }

  if (correct.length > 0) {
    const appKeys = distinct(correct.map((e) => e.appId.toLowerCase()));
    const memory: WatchMemory = { kind: 'correct', key: [...appKeys].sort().join('|'), appKeys };
    const fixed = lastMismatch && now - lastMismatch.seenAt <= FIXED_WITHIN_MS
      ? correct.find((e) => lastMismatch.appKeys.includes(e.appId.toLowerCase()))
      : undefined;
    if (fixed) {
      const text = fill(t('lcMeetingMicConnected'), { app: fixed.appName });
      return { memory, lastMismatch: null, action: { kind: 'show', notice: { tone: 'success', text }, clearAfterMs: SUCCESS_NOTICE_MS } };
    }
    return { memory, lastMismatch, action: previous.kind === 'mismatch' ? { kind: 'clear' } : { kind: 'keep' } };
  }

  return { memory: { kind: 'none', key: '', appKeys: [] }, lastMismatch, action: { kind: 'clear' } };
}

function isWellFormed(c: unknown): c is ActiveMicrophoneConsumer {
  if (c === null || typeof c !== 'object') return false;
  const r = c as Record<string, unknown>;
  return ['appId', 'appName', 'deviceId', 'deviceName'].every((k) => typeof r[k] === 'string');
}

export interface MeetingWatchDeps {
  activeConsumers(): Promise<ActiveMicrophoneConsumer[]>;
  t: TextLookup;
  setNotice(notice: MeetingNotice | null): void;
  now(): number;
}

/** Starts the watch (first check at once); the function it answers stops it and clears the notice. */
export function startMeetingWatch(deps: MeetingWatchDeps): () => void {
  let stopped = false;
  let running = false;
  let memory = UNKNOWN_MEMORY;
  let lastMismatch: LastMismatch | null = null;
  let noticeTimer: ReturnType<typeof setTimeout> | undefined;

  const cancelNoticeTimer = () => {
    clearTimeout(noticeTimer);
    noticeTimer = undefined;
  };

  const check = async () => {
    if (running || stopped) return;
    running = true;
    try {
      let consumers: ActiveMicrophoneConsumer[];
      try {
        const listed = await deps.activeConsumers();
        consumers = (Array.isArray(listed) ? listed : []).filter((c) => isWellFormed(c) && isMeetingAppConsumer(c));
      } catch {
        return;
      }
      if (stopped) return;
      const step = classifyMeetingConsumers(consumers, memory, lastMismatch, deps.now(), deps.t);
      memory = step.memory;
      lastMismatch = step.lastMismatch;
      const { action } = step;
      if (action.kind === 'keep') return;
      cancelNoticeTimer();
      if (action.kind === 'clear') {
        deps.setNotice(null);
        return;
      }
      deps.setNotice(action.notice);
      if (action.clearAfterMs !== undefined) {
        noticeTimer = setTimeout(() => {
          noticeTimer = undefined;
          if (!stopped) deps.setNotice(null);
        }, action.clearAfterMs);
      }
    } finally {
      running = false;
    }
  };

  void check();
  const timer = setInterval(() => void check(), MEETING_WATCH_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
    cancelNoticeTimer();
    deps.setNotice(null);
  };
}
