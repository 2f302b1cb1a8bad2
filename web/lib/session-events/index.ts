export { TranscriptModel, type InterpretationEntry, type SegmentSource, type TranscriptionEntry } from './transcript-model';
export { createSessionEventHandler, type HandleSessionEvent, type OutputLanguage, type SessionEventDeps } from './session-event-handler';
export { applyAudioQuality } from './audio-quality';
export { LevelMeters, type LevelFills } from './level-meters';
export { createSessionTranscript, registerSessionTranscript, type SessionTranscript } from './session-transcript';
export { useSessionTranscript } from './use-session-transcript';
