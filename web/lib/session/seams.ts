// The interfaces of the modules the session engine calls: the recording account, the transcript,
// the segment translation, the idle microphone, the reconnection and the virtual microphone's
// state. The component tree that mounts the engine creates them and hands them in.
import type { UserProfile } from '@/lib/auth/user-profile';
import type { Translate } from '@/lib/i18n/LanguageProvider';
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

/** The idle microphone pass-through. Every call but the expectations runs through its serial queue. */
export interface IdleMicSeam {
  /** The start of `run` was accepted and takes its microphone from here first: one is kept ready for it. */
  expectTake(run: number): void;
  /** A stop (no `run`) or the failed start of `run` takes nothing any more. */
  forgetTake(run?: number): void;
  /** Hands the live idle microphone to the start of `run`, if it is the one expected, or null. */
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

/** The credit, document and glossary side of a Start, served by the recording account. */
export interface AccountSeam {
  /** Credits: whether a recording may start (shows its own dialog when not). */
  checkCredit(ctx: SeamContext): Promise<boolean>;
  /** Start on "/": creates the document and moves to "/r" with "rec=true"; answers whether it moved. */
  createDocumentAndRecord(ctx: SeamContext, request: NewRecordingRequest): Promise<boolean>;
  /** The glossary terms of the recording. */
  buildGlossaryTerms(ctx: SeamContext): Promise<string[]>;
  /** Shows the credit dialog (the server ended the recording for want of credit). */
  openCreditDialog(): void;
}

/** The engine's collaborators, handed in where the engine is wired (tests hand in fakes). */
export interface SessionSeams extends Omit<AccountSeam, 'openCreditDialog'> {
  /** Applies one session event ("oai-events" message text) to the transcript model. */
  handleSessionEvent(source: SessionSource, text: string): void;
  transcript: TranscriptSeam;
  /** Translates one untranslated segment by REST at the stop. */
  translateSegment(ctx: SeamContext, index: number): Promise<void>;
  idleMic: IdleMicSeam;
  reconnection: ReconnectionSeam;
  /** The virtual microphone's installed state. */
  isVirtualMicInstalled(): boolean;
  /** Whether the user enabled the virtual microphone (the mixer runs only then). */
  isVirtualMicEnabled(): boolean;
  /** The server code of an interpretation language name; undefined when it has none. */
  languageCode(name: string): string | undefined;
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
