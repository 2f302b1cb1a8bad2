// The transcript model of one session component, handed to the engine: both event channels feed
// its handler, and the stop reads its untranslated segments and clears its keys.
import { codeOfLanguage } from '@/lib/interpretation/languages';
import type { TranscriptSeam } from '@/lib/session/seams';
import { formatElapsed, type SessionStore } from '@/lib/session/session-store';
import { createSessionEventHandler, type HandleSessionEvent } from './session-event-handler';
import { TranscriptModel } from './transcript-model';

export interface SessionTranscript {
  model: TranscriptModel;
  handleSessionEvent: HandleSessionEvent;
  transcript: TranscriptSeam;
}

export interface SessionTranscriptOptions {
  /** The microphone peer connection while recording with one, else null (default: the engine's). */
  micPeerConnection?: () => RTCPeerConnection | null;
  scheduleFrame?: (callback: () => void) => void;
}

export function createSessionTranscript(store: SessionStore, options: SessionTranscriptOptions = {}): SessionTranscript {
  const model = new TranscriptModel({
    timestamp: () => formatElapsed(store.get().elapsedSeconds),
    sessionId: () => store.get().clientSessionId,
    scheduleFrame: options.scheduleFrame,
  });
  const handleSessionEvent = createSessionEventHandler({
    model,
    outputLanguage: () => {
      const name = store.get().settings.outputLang;
      return { name, code: codeOfLanguage(name) };
    },
    setLevelTarget: (source, value) => store.actions.setLevel(source, value),
    // Read at each event: the engine installs its actions after this is made.
    micPeerConnection: options.micPeerConnection ?? (() => store.actions.getMicPeerConnection()),
  });
  const transcript: TranscriptSeam = {
    untranslatedIndices: () =>
      model.transcriptionArray.flatMap((entry, i) => (entry.text.trim() !== '' && !model.translatedContentRef.has(i) ? [i] : [])),
    textAt: (index) => model.transcriptionArray[index]?.text ?? '',
    clearSegmentKeys: () => model.clearSegmentKeys(),
  };
  return { model, handleSessionEvent, transcript };
}
