import { describe, expect, it } from 'vitest';
import {
  acceptStart, armAutoStart, beginStartSteps, beginStop, connect, endStop, failedStartReleased, feedsTranscript, holdForAutoStart,
  initialRunState, mayStopCapture, captureStarted, releaseAutoStartHold, requestStart, requestStop, settleStartRequest, stopCleanedUp,
  stopReleased, failStart, takeAutoStartMark, type RunState,
} from './run-state';

const state = (change: Partial<RunState> = {}): RunState => ({ ...initialRunState(), ...change });
const recording = (run = 1) => state({ phase: 'recording', runNumber: run, liveRun: run, startsAccepted: run });

describe('the run state: which phase allows what', () => {
  it.each<[string, RunState, { run: number | null; phase: string; runNumber: number }]>([
    ['idle accepts a start: the next run, live, in progress', state({ runNumber: 2 }), { run: 3, phase: 'starting', runNumber: 3 }],
    ['starting refuses it', state({ phase: 'starting', runNumber: 1 }), { run: null, phase: 'starting', runNumber: 1 }],
    ['recording refuses it', recording(), { run: null, phase: 'recording', runNumber: 1 }],
    ['stopping refuses it', state({ phase: 'stopping', runNumber: 2 }), { run: null, phase: 'stopping', runNumber: 2 }],
  ])('a Start: %s', (_name, before, want) => {
    const { next, run } = acceptStart(before);
    expect({ run, phase: next.phase, runNumber: next.runNumber }).toEqual({ run: want.run, phase: want.phase, runNumber: want.runNumber });
    if (run !== null) expect(next).toMatchObject({ liveRun: run, startInProgress: run, startsAccepted: 1 });
  });

  it.each<[string, RunState, string | null, RunState['startRequest']]>([
    ['idle with none under way: accepted', state(), null, 'pending'],
    ['a second click while the first asks the services', state({ startRequest: 'pending' }), 'request-pending', 'pending'],
    ['a click between "/" and the auto-start on "/r"', state({ startRequest: 'held' }), 'request-pending', 'held'],
    ['not idle', recording(), 'not-idle', 'none'],
  ])('a Start request: %s', (_name, before, refused, after) => {
    const { next, refused: got } = requestStart(before);
    expect([got, next.startRequest]).toEqual([refused, after]);
  });

  it('a request held for the auto-start outlives its own end and ends with the start', () => {
    const held = holdForAutoStart(requestStart(state()).next);
    expect(settleStartRequest(held).startRequest).toBe('held');
    expect(acceptStart(held).next.startRequest).toBe('none');
    expect(releaseAutoStartHold(held).startRequest).toBe('none');
    expect(releaseAutoStartHold(state({ startRequest: 'pending' })).startRequest).toBe('pending');
  });

  it.each<[string, RunState, number, { accepted: boolean; first: boolean }]>([
    ['the first channel of the live start', state({ phase: 'starting', runNumber: 1, liveRun: 1 }), 1, { accepted: true, first: true }],
    ['another channel while recording', recording(), 1, { accepted: true, first: false }],
    ['a superseded run opening late', state({ phase: 'starting', runNumber: 2, liveRun: 2 }), 1, { accepted: false, first: false }],
    ['a stopped run', state({ phase: 'stopping', runNumber: 1, liveRun: null }), 1, { accepted: false, first: false }],
    ['the live run while it stops', state({ phase: 'stopping', runNumber: 1, liveRun: 1 }), 1, { accepted: false, first: false }],
  ])('a channel opens: %s', (_name, before, run, want) => {
    const { next, accepted, first } = connect(before, run);
    expect({ accepted, first }).toEqual(want);
    expect(next.phase).toBe(accepted ? 'recording' : before.phase);
  });

  it.each<[string, RunState, { userInitiated: boolean; releaseBeforeTranslations?: boolean }, { kind: string; userStop?: boolean; ending?: number | null; runNumber: number; releaseEarly: boolean }]>([
    ['the first Stop of a recording: a stop of its own', recording(), { userInitiated: true }, { kind: 'new', ending: 1, runNumber: 1, releaseEarly: false }],
    ['a second Stop of the same run joins', { ...recording(), stop: { id: 1, startsAtBegin: 1, isUser: true }, stopsBegun: 1 }, { userInitiated: true }, { kind: 'join', userStop: false, runNumber: 1, releaseEarly: false }],
    ['a user Stop joining a non-user stop makes its user Stop', { ...recording(), stop: { id: 1, startsAtBegin: 1, isUser: false }, stopsBegun: 1 }, { userInitiated: true }, { kind: 'join', userStop: true, runNumber: 2, releaseEarly: false }],
    ['a window close joining releases early', { ...recording(), stop: { id: 1, startsAtBegin: 1, isUser: true }, stopsBegun: 1 }, { userInitiated: true, releaseBeforeTranslations: true }, { kind: 'join', userStop: false, runNumber: 1, releaseEarly: true }],
    ['a Start came in between: a stop of its own', { ...recording(2), stop: { id: 1, startsAtBegin: 1, isUser: true }, stopsBegun: 1, releaseEarly: true }, { userInitiated: true }, { kind: 'new', ending: 2, runNumber: 2, releaseEarly: true }],
    ['nothing live: a stop of its own that ends no run', state(), { userInitiated: false }, { kind: 'new', ending: null, runNumber: 0, releaseEarly: false }],
  ])('a Stop: %s', (_name, before, request, want) => {
    const { next, decision } = requestStop(before, { releaseBeforeTranslations: false, ...request });
    expect({ ...decision, runNumber: next.runNumber, releaseEarly: next.releaseEarly }).toEqual({ ...want });
    if (decision.kind === 'new') {
      expect(next.stop).toEqual({ id: before.stopsBegun + 1, startsAtBegin: before.startsAccepted, isUser: false });
      if (decision.ending !== null) expect(feedsTranscript(next, decision.ending)).toBe(true);
    }
  });

  it.each<[string, RunState, boolean, { runNumber: number; stopExpected: boolean }]>([
    ['a user Stop supersedes the run', recording(), true, { runNumber: 2, stopExpected: true }],
    ['a stop of a start under way supersedes it', state({ phase: 'starting', runNumber: 1, liveRun: 1, startInProgress: 1 }), false, { runNumber: 2, stopExpected: false }],
    ['a stop of a recording (not the user\'s) keeps the run number', recording(), false, { runNumber: 1, stopExpected: false }],
  ])('the stop begins: %s', (_name, before, userInitiated, want) => {
    const stopping = beginStop(requestStop(before, { userInitiated, releaseBeforeTranslations: false }).next, userInitiated);
    expect(stopping).toMatchObject({ phase: 'stopping', liveRun: null, ...want });
    expect(stopping.stop?.isUser).toBe(userInitiated);
  });

  it('a finished stop forgets only itself, and its run no longer feeds the transcript', () => {
    const first = requestStop(recording(), { userInitiated: true, releaseBeforeTranslations: false }).next;
    const started = acceptStart(stopReleased(beginStop(first, true))).next;
    const second = requestStop({ ...started, liveRun: started.runNumber }, { userInitiated: true, releaseBeforeTranslations: false }).next;
    const firstDone = endStop(second, first.stop!.id, 1);
    expect(firstDone.stop).toEqual(second.stop);
    expect([feedsTranscript(firstDone, 1), feedsTranscript(firstDone, started.runNumber)]).toEqual([false, true]);
    expect(endStop(firstDone, second.stop!.id, started.runNumber)).toMatchObject({ stop: null, draining: [] });
  });

  it('a failed start gives up only its own run', () => {
    const mine = state({ phase: 'starting', runNumber: 3, liveRun: 3 });
    expect(failStart(mine, 3)).toMatchObject({ stopExpected: true, liveRun: null, phase: 'starting' });
    expect(failStart(mine, 2)).toMatchObject({ stopExpected: true, liveRun: 3 });
  });

  it('a run never stops a host capture that a later run started', () => {
    const owned = captureStarted(state(), 'mic', 3);
    expect([mayStopCapture(owned, 'mic', 2), mayStopCapture(owned, 'mic', 3), mayStopCapture(owned, 'loopback', 1)]).toEqual([false, true, true]);
  });

  it('the auto-start mark is taken once, and a request holds for the auto-start only while the mark is still set', () => {
    const first = takeAutoStartMark(state());
    expect([first.taken, takeAutoStartMark(first.next).taken]).toEqual([true, false]);
    const pending = requestStart(first.next).next;
    // The auto-start on "/r" took the mark before the document request answered: it has begun the start.
    expect(holdForAutoStart(pending).startRequest).toBe('pending');
    expect(holdForAutoStart(armAutoStart(pending)).startRequest).toBe('held');
  });
});

describe('the run state: what the store shows of a run', () => {
  const sources = { mic: true, desktop: true };
  const shown = (s: RunState) => ({ phase: s.phase, recording: s.audioRecording, ready: s.dataChannelReady, mic: s.startedSources.mic });
  const accepted = (before = state()) => acceptStart(before).next;
  const steps = (before?: RunState) => beginStartSteps(accepted(before), sources);
  const connected = (before?: RunState) => connect(steps(before), steps(before).runNumber).next;
  const stopping = (from: RunState) => beginStop(requestStop(from, { userInitiated: true, releaseBeforeTranslations: false }).next, true);
  const released = stopReleased(stopping(connected()));

  it.each<[string, RunState, ReturnType<typeof shown>]>([
    ['idle', state(), { phase: 'idle', recording: false, ready: true, mic: false }],
    ['accepted, before its steps', accepted(), { phase: 'starting', recording: false, ready: true, mic: false }],
    ['its steps under way', steps(), { phase: 'starting', recording: false, ready: false, mic: true }],
    ['connected', connected(), { phase: 'recording', recording: true, ready: true, mic: true }],
    ['stopping a recording', stopping(connected()), { phase: 'stopping', recording: true, ready: true, mic: true }],
    ['stopping a start', stopping(steps()), { phase: 'stopping', recording: false, ready: false, mic: true }],
    ['released, the stop still finishing', released, { phase: 'idle', recording: false, ready: false, mic: false }],
    ['the stop finished', stopCleanedUp(released, released.startsAccepted).next, { phase: 'idle', recording: false, ready: true, mic: false }],
    ['the stop finished after the next start began its steps', stopCleanedUp(steps(released), released.startsAccepted).next, { phase: 'starting', recording: false, ready: false, mic: true }],
    ['a failed start released', failedStartReleased(failStart(connected(), 1), 1), { phase: 'idle', recording: false, ready: true, mic: false }],
    ['a failed start released after a stop took it over', failedStartReleased(stopping(failStart(connected(), 1)), 1), { phase: 'stopping', recording: true, ready: true, mic: true }],
  ])('%s', (_name, s, want) => {
    expect(shown(s)).toEqual(want);
  });

  it('a finished stop forgets the segment keys it kept, unless a start came since', () => {
    expect(stopCleanedUp(released, released.startsAccepted)).toMatchObject({ forget: true, next: { segmentKeysStale: false } });
    expect(stopCleanedUp(steps(released), released.startsAccepted)).toMatchObject({ forget: false, next: { segmentKeysStale: true } });
  });
});
