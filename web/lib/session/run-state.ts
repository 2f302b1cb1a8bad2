// The engine's run state as one record, and the moves between its phases. Pure functions: each
// takes the record and answers the next one with what the move decided; the engine keeps the
// record and does the work (and the store writes) that goes with each move.
import type { SessionPhase, StartedSources } from './types';

export type CaptureSource = 'mic' | 'loopback';

/**
 * A Start request asks the services (credit, glossary, document) before the start: one at a time.
 * "held" is a request whose document moved the page to "/r": it ends when the auto-start there
 * begins the start, so a click in between makes no second document.
 */
export type StartRequest = 'none' | 'pending' | 'held';

export interface StopInFlight {
  id: number;
  /** Starts accepted when it began: a start since then gets a stop of its own. */
  startsAtBegin: number;
  /** Whether it has made its user Stop (a later user Stop joining it makes one). */
  isUser: boolean;
}

export interface RunState {
  phase: SessionPhase;
  runNumber: number;
  /** The run whose start or recording is still its own: cleared by a stop and by a failed start. */
  liveRun: number | null;
  /** The start still under way: any stop supersedes it. */
  startInProgress: number | null;
  stopExpected: boolean;
  startsAccepted: number;
  startRequest: StartRequest;
  stop: StopInFlight | null;
  stopsBegun: number;
  /** A window close: the stop releases the server sessions before its wait for translations. */
  releaseEarly: boolean;
  /** A stop kept the segment keys for its late translations; the next recording forgets them. */
  segmentKeysStale: boolean;
  /** Stopped runs still waiting for their translations: their events still count. */
  draining: readonly number[];
  /** The latest run that started each host capture: a run never stops a capture a later run started. */
  captureOwner: Readonly<Record<CaptureSource, number>>;
  /** From the run's first open channel until its objects are released: a recording is on. */
  audioRecording: boolean;
  /** False while a start connects and while a stop finishes: the Start/Stop button is disabled. */
  dataChannelReady: boolean;
  /** The sources the run's start began, until its objects are released. */
  startedSources: StartedSources;
  /** The auto-start mark: set at mount and by a Start on "/", taken by the auto-start on "/r". */
  autoStartArmed: boolean;
}

const noSources = (): StartedSources => ({ mic: false, desktop: false });

export function initialRunState(): RunState {
  return {
    phase: 'idle',
    runNumber: 0,
    liveRun: null,
    startInProgress: null,
    stopExpected: false,
    startsAccepted: 0,
    startRequest: 'none',
    stop: null,
    stopsBegun: 0,
    releaseEarly: false,
    segmentKeysStale: false,
    draining: [],
    captureOwner: { mic: 0, loopback: 0 },
    audioRecording: false,
    dataChannelReady: true,
    startedSources: noSources(),
    autoStartArmed: true,
  };
}

export const isCurrent = (s: RunState, run: number) => run === s.runNumber;
export const isLive = (s: RunState, run: number) => isCurrent(s, run) && s.liveRun === run;
/** A live run's events feed the transcript, and so do a stopped run's until its translations are in. */
export const feedsTranscript = (s: RunState, run: number) => isLive(s, run) || s.draining.includes(run);
export const mayStopCapture = (s: RunState, source: CaptureSource, run: number) => s.captureOwner[source] <= run;

// ---- Start requests

export type StartRequestRefusal = 'not-idle' | 'request-pending';

/** A Start request is accepted only while idle and while no other request is under way. */
export function requestStart(s: RunState): { next: RunState; refused: StartRequestRefusal | null } {
  if (s.phase !== 'idle') return { next: s, refused: 'not-idle' };
  if (s.startRequest !== 'none') return { next: s, refused: 'request-pending' };
  return { next: { ...s, startRequest: 'pending' }, refused: null };
}

export const armAutoStart = (s: RunState): RunState => ({ ...s, autoStartArmed: true });

/** The auto-start on "/r" takes the mark once: `taken` says whether it was set. */
export function takeAutoStartMark(s: RunState): { next: RunState; taken: boolean } {
  return s.autoStartArmed ? { next: { ...s, autoStartArmed: false }, taken: true } : { next: s, taken: false };
}

/**
 * The request's document moved the page to "/r", where the auto-start takes over; an auto-start
 * that already took the mark has begun the start itself.
 */
export const holdForAutoStart = (s: RunState): RunState => (s.autoStartArmed ? { ...s, startRequest: 'held' } : s);

/** The request has answered; a held one stays until the auto-start releases it. */
export const settleStartRequest = (s: RunState): RunState =>
  s.startRequest === 'pending' ? { ...s, startRequest: 'none' } : s;

export const releaseAutoStartHold = (s: RunState): RunState =>
  s.startRequest === 'held' ? { ...s, startRequest: 'none' } : s;

// ---- Start

/** A start is accepted only while idle: it takes the next run number and becomes the live run. */
export function acceptStart(s: RunState): { next: RunState; run: number | null } {
  if (s.phase !== 'idle') return { next: s, run: null };
  const run = s.runNumber + 1;
  const next = releaseAutoStartHold({
    ...s,
    phase: 'starting',
    runNumber: run,
    startsAccepted: s.startsAccepted + 1,
    liveRun: run,
    startInProgress: run,
  });
  return { next, run };
}

/** The start's own steps begin with `sources`: its channels' closing is a failure again. */
export const beginStartSteps = (s: RunState, sources: StartedSources): RunState => ({
  ...s,
  stopExpected: false,
  dataChannelReady: false,
  startedSources: sources,
});

/** The start has answered, either way. */
export const endStart = (s: RunState, run: number): RunState =>
  s.startInProgress === run ? { ...s, startInProgress: null } : s;

/** A channel of the live run opened: "starting" (the first) or "recording" becomes "recording". */
export function connect(s: RunState, run: number): { next: RunState; accepted: boolean; first: boolean } {
  if (!isLive(s, run) || (s.phase !== 'starting' && s.phase !== 'recording')) return { next: s, accepted: false, first: false };
  return { next: { ...s, phase: 'recording', audioRecording: true, dataChannelReady: true }, accepted: true, first: s.phase === 'starting' };
}

/** A host capture started by `run`: later stops of earlier runs leave it alone. */
export const captureStarted = (s: RunState, source: CaptureSource, run: number): RunState => ({
  ...s,
  captureOwner: { ...s.captureOwner, [source]: run },
});

/** A failed start gives up its run; the clean-up that follows ends in "idle". */
export function failStart(s: RunState, run: number): RunState {
  return { ...s, stopExpected: true, liveRun: s.liveRun === run ? null : s.liveRun };
}

/** The failed start's objects are released: "idle", unless a stop has taken the run over since. */
export const failedStartReleased = (s: RunState, run: number): RunState =>
  isCurrent(s, run) ? { ...s, phase: 'idle', audioRecording: false, dataChannelReady: true, startedSources: noSources() } : s;

// ---- Stop

export interface StopRequest {
  userInitiated: boolean;
  releaseBeforeTranslations: boolean;
}

export type StopDecision =
  /** A second Stop of the same run joins the one under way; `userStop`: it makes the user Stop now. */
  | { kind: 'join'; userStop: boolean }
  /** A stop of its own, for `ending` (the live run, if any); its translations follow a stop still finishing. */
  | { kind: 'new'; ending: number | null };

/**
 * A Stop joins a stop in flight unless a Start came in between: a run started during that stop's
 * translations gets a stop of its own.
 */
export function requestStop(s: RunState, request: StopRequest): { next: RunState; decision: StopDecision } {
  const early = request.releaseBeforeTranslations;
  if (s.stop && s.startsAccepted === s.stop.startsAtBegin) {
    const userStop = request.userInitiated && !s.stop.isUser;
    const joined = { ...s, releaseEarly: s.releaseEarly || early };
    return { next: userStop ? makeUserStop(joined) : joined, decision: { kind: 'join', userStop } };
  }
  const ending = s.liveRun;
  const next: RunState = {
    ...s,
    stop: { id: s.stopsBegun + 1, startsAtBegin: s.startsAccepted, isUser: false },
    stopsBegun: s.stopsBegun + 1,
    releaseEarly: early || (s.stop !== null && s.releaseEarly),
    draining: ending === null || s.draining.includes(ending) ? s.draining : [...s.draining, ending],
  };
  return { next, decision: { kind: 'new', ending } };
}

/** A user Stop: a new run number (a late start of the old run is superseded) and stop-expected. */
function makeUserStop(s: RunState): RunState {
  return { ...s, runNumber: s.runNumber + 1, stopExpected: true, stop: s.stop && { ...s.stop, isUser: true } };
}

/**
 * The stop's first step: no run is live any more and the phase is "stopping". A user Stop makes
 * its user Stop; any other stop still supersedes a start under way.
 */
export function beginStop(s: RunState, userInitiated: boolean): RunState {
  const stopping: RunState = { ...s, liveRun: null, phase: 'stopping' };
  if (userInitiated) return makeUserStop(stopping);
  if (s.startInProgress === s.runNumber) return { ...stopping, runNumber: s.runNumber + 1 };
  return stopping;
}

/**
 * The recording's objects are released: "idle", with the segment keys kept for late translations;
 * the button waits for the stop's end.
 */
export const stopReleased = (s: RunState): RunState => ({
  ...s,
  phase: 'idle',
  segmentKeysStale: true,
  audioRecording: false,
  dataChannelReady: false,
  startedSources: noSources(),
});

/** Forgets the stale segment keys; `forget` says whether the transcript must clear them now. */
export function forgetStaleKeys(s: RunState): { next: RunState; forget: boolean } {
  return s.segmentKeysStale ? { next: { ...s, segmentKeysStale: false }, forget: true } : { next: s, forget: false };
}

/**
 * The stop's last step: unless a start was accepted since `startsAtStop`, which owns the segment
 * keys and the button now, the keys are forgotten and the button is usable again.
 */
export function stopCleanedUp(s: RunState, startsAtStop: number): { next: RunState; forget: boolean } {
  if (s.startsAccepted !== startsAtStop) return { next: s, forget: false };
  const { next, forget } = forgetStaleKeys(s);
  return { next: { ...next, dataChannelReady: true }, forget };
}

/** A stop has finished: `stopId` is the stop in flight it began, `ending` the run it ended. */
export function endStop(s: RunState, stopId: number, ending: number | null): RunState {
  return {
    ...s,
    stop: s.stop?.id === stopId ? null : s.stop,
    draining: ending === null ? s.draining : s.draining.filter((run) => run !== ending),
  };
}
