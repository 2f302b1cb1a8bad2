// What one run acquired: its microphone and computer-sound objects with their interpreter voices,
// the server sessions it learned and released, its glossary and the late release of its start. Made when a start is
// accepted and handed to that run's start, stop and releases: a superseded run reaches only its own.
import { emptyDesktopLive, type DesktopLive } from '@/lib/media-server/desktop-pipeline';
import { emptyMicLive, type MicLive } from '@/lib/media-server/mic-pipeline';
import { HiddenTtsAudio } from '@/lib/media-server/tts-playback';
import { noLearnedSessions, watchSessionIds, type LearnedSessions, type SessionKind } from './learned-sessions';
import type { MicBackend, SessionSource } from './types';

/** Releases what a start's pipelines make once they settle (after `afterStop`, for the microphone). */
export type LateRelease = (afterStop: Promise<unknown>) => void;

export interface RunMic {
  live: MicLive;
  track: MediaStreamTrack | null;
  cleanup: (() => void | Promise<void>) | null;
  backend: MicBackend | null;
  tts: HiddenTtsAudio;
}

export interface RunResources {
  readonly run: number;
  mic: RunMic;
  desktop: { live: DesktopLive; tts: HiddenTtsAudio };
  /** Every server session the run's pipelines learned, also those a failed one forgot. */
  readonly learned: LearnedSessions;
  /** The session ids already released: each goes once. */
  readonly released: Set<string>;
  /** The recording's glossary terms, as the stop hands them to its translations. */
  readonly glossaryTerms: readonly string[];
  /** Set while the start is under way; null once it succeeded or gave up. */
  lateRelease: LateRelease | null;
}

/** Told of each server session a run's pipelines learn, as they learn it. */
export type SessionLearned = (held: RunResources, source: SessionSource, kind: SessionKind, id: string) => void;

/** `ttsVolume`: the interpreter voice volume, 0-100, read when a voice starts. */
export function newRunResources(
  run: number,
  glossaryTerms: readonly string[],
  ttsVolume: () => number,
  onLearned: SessionLearned = () => {},
): RunResources {
  const learned = noLearnedSessions();
  const tell = (source: SessionSource) => (kind: SessionKind, id: string) => onLearned(held, source, kind, id);
  const held: RunResources = {
    run,
    mic: { live: watchSessionIds(emptyMicLive(), learned.mic, tell('mic')), track: null, cleanup: null, backend: null, tts: new HiddenTtsAudio(ttsVolume) },
    desktop: { live: watchSessionIds(emptyDesktopLive(), learned.desktop, tell('desktop')), tts: new HiddenTtsAudio(ttsVolume) },
    learned,
    released: new Set(),
    glossaryTerms,
    lateRelease: null,
  };
  return held;
}
