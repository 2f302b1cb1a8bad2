// The one place where the modules that the session engine calls plug in. Every hook has a
// neutral default, so the engine runs (and is tested) before those modules exist. A module plugs
// in either by replacing its own line of `DEFAULT_SEAMS` with its implementation, or at run time
// with `registerSessionSeams({ ... })` (which answers the function that undoes it).
import { stopVirtualMicMixer } from '@/lib/audio/virtual-mic-mixer';
import type { UserProfile } from '@/lib/auth/user-profile';
import { idleMicSeam } from '@/lib/idle-mic/idle-mic-seam';
import { VMIC_INSTALLED_EVENT, virtualMicDevice } from '@/lib/devices/virtual-mic-state';
import { stopAudioCapture } from '@/lib/host/native-audio';
import { browserDefaultLanguages, codeOfLanguage } from '@/lib/interpretation/languages';
import type { Translate } from '@/lib/i18n/LanguageProvider';
import { checkAndInstallUpdate } from '@/lib/update/update-flow';
import type { SessionStore } from './session-store';
import type { MicCapture, SessionSettings, SessionSource } from './types';

/** What a hook may read of the engine when it is called. */
export interface SeamContext {
  store: SessionStore;
  user: UserProfile | null;
  /** The open document number (query key "doc_num"), or null. */
  docNum: string | null;
  /** Client-side navigation of the page (the router's push). */
  navigate: (url: string) => void;
  t: Translate;
  /** The recording's glossary terms, as the stop hands them to its translations. */
  glossaryTerms?: readonly string[];
}

/** What a Start on "/" hands to the document creation. */
export interface NewRecordingRequest {
  mode: SessionSettings['mode'];
  inputLang: string;
  outputLang: string;
  enableTTS: boolean;
  /** The selected microphone, or null. */
  deviceId: string | null;
}

/** The transcript model's side of the stop. */
export interface TranscriptSeam {
  /** Indices whose transcript entry has text but no translation mark, in order. */
  untranslatedIndices(): number[];
  /** The transcript text at the index (empty when none). */
  textAt(index: number): string;
  /** Forgets the segment key map, at the stop. */
  clearSegmentKeys(): void;
}

/** The idle microphone pass-through. Every call runs through its serial queue. */
export interface IdleMicSeam {
  /** Hands the live idle microphone to the start of `run`, or null. */
  take(run: number): Promise<MicCapture | null>;
  /** The stop's microphone becomes the idle microphone. */
  giveBack(capture: MicCapture): Promise<void>;
  /** Releases the idle microphone and stops the mixer. */
  stop(): Promise<void>;
  /** Whether the idle microphone holds a capture. */
  isUp(): boolean;
  /** The held capture's backend tag, or null. */
  heldBackend?(): MicCapture['backend'] | null;
  /** Releases the idle microphone and the mixer, then brings both up again on the selection. */
  reopen?(): Promise<void>;
}

export interface ReconnectionSeam {
  /** A closing channel or failing connection asks for a reconnection (the engine checks stop-expected). */
  trigger(reason?: string): void;
  /** A user Start or Stop cancels a running reconnection; its phase becomes "idle". */
  cancel(): void;
  /** The badge's button after the automatic tries failed. */
  retry(): void;
}

/** A status of a running update, for the forced-update dialog's status line. */
export type UpdateStatus =
  | { kind: 'checking' }
  | { kind: 'downloading'; downloaded: number; total: number | null }
  | { kind: 'installing' }
  | { kind: 'failed'; message: string };

export interface SessionSeams {
  /** Credits: whether a recording may start (shows its own dialog when not). */
  checkCredit(ctx: SeamContext): Promise<boolean>;
  /** Start on "/": creates the document and moves to "/r" with "rec=true"; answers whether it moved. */
  createDocumentAndRecord(ctx: SeamContext, request: NewRecordingRequest): Promise<boolean>;
  /** The glossary terms of the recording. */
  buildGlossaryTerms(ctx: SeamContext): Promise<string[]>;
  /** Applies one session event ("oai-events" message text) to the transcript model. */
  handleSessionEvent(source: SessionSource, text: string): void;
  transcript: TranscriptSeam;
  /** Translates one untranslated segment by REST at the stop. */
  translateSegment(ctx: SeamContext, index: number): Promise<void>;
  idleMic: IdleMicSeam;
  reconnection: ReconnectionSeam;
  /** Shows the credit dialog (the server ended the recording for want of credit). */
  openCreditDialog(): void;
  /** The virtual microphone's installed state. */
  isVirtualMicInstalled(): boolean;
  /** Whether the desktop app's first check of the installed state has answered. */
  isVirtualMicCheckFinished(): boolean;
  /** Whether the user enabled the virtual microphone (the mixer runs only then). */
  isVirtualMicEnabled(): boolean;
  /** The server code of an interpretation language name; undefined when it has none. */
  languageCode(name: string): string | undefined;
  /** The interpretation languages when nothing is stored. */
  defaultLanguages(): { inputLang: string; outputLang: string };
  /** Finds, downloads and installs the update, reporting each status. */
  checkAndInstallUpdate(onStatus: (status: UpdateStatus) => void): Promise<void>;
}

/** "/r" with the recording's settings and "rec=true"; `docNum` leads when a document was made. */
export function recordRouteUrl(request: NewRecordingRequest, docNum?: string | number): string {
  const query = new URLSearchParams();
  if (docNum !== undefined) query.set('doc_num', String(docNum));
  query.set('mode', request.mode);
  query.set('rec', 'true');
  query.set('inputLang', request.inputLang);
  query.set('outputLang', request.outputLang);
  query.set('enableTTS', String(request.enableTTS));
  if (request.deviceId) query.set('deviceId', request.deviceId);
  return `/r?${query.toString()}`;
}

export { VMIC_INSTALLED_EVENT };

// Without a pass-through nothing holds what a Stop hands back: the host's capture, the relay, the
// tracks and the mixer that fed the virtual microphone all end here. The mixer goes first, at
// once, so that a Start right after the Stop builds a new one.
async function releaseCapture(capture: MicCapture): Promise<void> {
  const mixerDown = stopVirtualMicMixer().catch(() => {});
  if (capture.backend === 'windows-wasapi') await stopAudioCapture('mic').catch(() => {});
  try {
    await capture.cleanup?.();
  } catch {
    // the relay is gone either way
  }
  capture.stream.getTracks().forEach((track) => track.stop());
  await mixerDown;
}

export const DEFAULT_SEAMS: SessionSeams = {
  checkCredit: async () => true,
  // Without documents the recording starts on "/r" with no document.
  createDocumentAndRecord: async (ctx, request) => {
    ctx.navigate(recordRouteUrl(request));
    return true;
  },
  buildGlossaryTerms: async () => [],
  handleSessionEvent: () => {},
  transcript: { untranslatedIndices: () => [], textAt: () => '', clearSegmentKeys: () => {} },
  translateSegment: async () => {},
  idleMic: idleMicSeam(releaseCapture),
  reconnection: { trigger: () => {}, cancel: () => {}, retry: () => {} },
  openCreditDialog: () => {},
  isVirtualMicInstalled: () => virtualMicDevice.get().installed,
  isVirtualMicCheckFinished: () => virtualMicDevice.get().installCheckFinished,
  isVirtualMicEnabled: () => virtualMicDevice.get().enabled,
  languageCode: codeOfLanguage,
  defaultLanguages: browserDefaultLanguages,
  // The update flow's reports in the forced-update dialog's terms; a found release and "no
  // update" leave the last line as it is.
  checkAndInstallUpdate: async (onStatus) => {
    await checkAndInstallUpdate((report) => {
      if (report.kind === 'checking' || report.kind === 'downloading' || report.kind === 'installing') onStatus(report);
      else if (report.kind === 'error') onStatus({ kind: 'failed', message: report.message });
    });
  },
};

let current: SessionSeams = { ...DEFAULT_SEAMS };

/** The hooks in force. The engine reads them at each call, so a later registration applies at once. */
export function sessionSeams(): SessionSeams {
  return current;
}

/** Replaces some hooks; answers the function that puts back the ones it replaced. */
export function registerSessionSeams(part: Partial<SessionSeams>): () => void {
  const replaced: Partial<SessionSeams> = {};
  for (const key of Object.keys(part) as Array<keyof SessionSeams>) {
    (replaced as Record<string, unknown>)[key] = current[key];
  }
  current = { ...current, ...part };
  return () => {
    current = { ...current, ...replaced };
  };
}

/** Back to the defaults of this file (tests). */
export function resetSessionSeams(): void {
  virtualMicDevice.reset();
  current = { ...DEFAULT_SEAMS };
}
