// Applies the backend's session events to the transcript model, the level meters and the
// microphone's sending bitrate. Outside input: an event that is not JSON, not an object, or
// has a named field of the wrong type is logged and dropped without touching anything.
import { PIPELINE_TEXTS } from '@/lib/media-server/pipeline-texts';
import { applyAudioQuality } from './audio-quality';
import {
  absent, contentIndex, MAX_SEGMENT_TEXT, historyItem, isObject, languageCode, level, MalformedEvent, segmentText, speakerNumber,
  type EventObject,
} from './event-fields';
import type { SegmentSource, TranscriptModel } from './transcript-model';

/** A whole message longer than this is not parsed. */
export const MAX_EVENT_MESSAGE = 2_000_000;

export interface OutputLanguage {
  code?: string;
  name?: string;
}

export interface SessionEventDeps {
  model: TranscriptModel;
  /** The selected output language, for interpretations whose event names no target. */
  outputLanguage: () => OutputLanguage;
  /** The target level 0..1 of a source's meter. */
  setLevelTarget?: (source: SegmentSource, value: number) => void;
  /** The microphone peer connection while recording with one, else null. */
  micPeerConnection?: () => RTCPeerConnection | null;
}

export type HandleSessionEvent = (source: SegmentSource, text: string) => void;

interface Interpretation {
  transcript: string;
  index: number;
  detected: string | undefined;
  target: string | undefined;
}

export function createSessionEventHandler(deps: SessionEventDeps): HandleSessionEvent {
  const { model } = deps;
  let lastQuality = 'unknown';

  function interpretationLang(target: string | undefined): string | undefined {
    if (target) return target;
    const output = deps.outputLanguage();
    return output.code || output.name || undefined;
  }

  function readInterpretation(source: SegmentSource, event: EventObject): Interpretation | null {
    const transcript = segmentText(event, 'transcript');
    const index = contentIndex(event);
    const detected = languageCode(event, 'detected_language');
    const target = languageCode(event, 'translation_target');
    if (transcript === absent || transcript === '' || index === absent) return null;
    const i = model.segmentIndexFor(source, index);
    if (i === null) return null;
    return {
      transcript,
      index: i,
      detected: detected === absent ? undefined : detected,
      target: target === absent ? undefined : target,
    };
  }

  function setLanguages(i: number, detected: string | undefined, target: string | undefined): void {
    if (detected && i < model.transcriptionArray.length) model.transcriptionArray[i].lang = detected;
    const lang = interpretationLang(target);
    if (lang !== undefined) model.interpretationArray[i].lang = lang;
  }

  function speakerBadge(source: SegmentSource, event: EventObject): void {
    const index = contentIndex(event);
    const speaker = speakerNumber(event);
    if (index === absent) return;
    const i = model.segmentIndexFor(source, index);
    if (i === null) return;
    const entry = model.transcriptionArray[i];
    if (entry.text && speaker !== absent) entry.speakerNum = speaker;
    model.changed();
  }

  function interimTranscript(source: SegmentSource, event: EventObject): void {
    const item = historyItem(event, 'inter_history', 2);
    const speaker = speakerNumber(event);
    const i = model.segmentIndexFor(source, item.contentIndex);
    if (i === null) return;
    const entry = model.transcriptionAt(i);
    entry.source ??= source;
    if (speaker !== absent) entry.speakerNum = speaker;
    if (entry.text !== item.text) {
      entry.text = item.text;
      const interpretation = model.interpretationAt(i, source);
      interpretation.source ??= source;
      if (!model.translatedContentRef.has(i)) interpretation.text = item.text;
      model.changed(i);
    }
  }

  function finalTranscript(source: SegmentSource, event: EventObject): void {
    const item = historyItem(event, 'chat_history', 1);
    const speaker = speakerNumber(event);
    const i = model.segmentIndexFor(source, item.contentIndex);
    if (i === null) return;
    const entry = model.transcriptionAt(i);
    entry.source ??= source;
    entry.text = item.text;
    if (speaker !== absent) entry.speakerNum = speaker;
    if (!entry.timestamp) entry.timestamp = model.now();
    const interpretation = model.interpretationAt(i, source);
    interpretation.source ??= source;
    if (!model.translatedContentRef.has(i)) {
      interpretation.text = item.text;
      interpretation.timestamp = entry.timestamp;
    }
    model.changed(i);
  }

  function interpretationDelta(source: SegmentSource, event: EventObject): void {
    const delta = readInterpretation(source, event);
    if (!delta || model.translatedContentRef.has(delta.index)) return;
    const buffer = (model.deltaBuffers.get(delta.index) ?? '') + delta.transcript;
    if (buffer.length > MAX_SEGMENT_TEXT) return;
    const interpretation = model.interpretationAt(delta.index, source);
    interpretation.source ??= source;
    model.deltaBuffers.set(delta.index, buffer);
    interpretation.text = buffer;
    setLanguages(delta.index, delta.detected, delta.target);
    model.changed(delta.index);
  }

  function interpretationDone(source: SegmentSource, event: EventObject): void {
    const done = readInterpretation(source, event);
    if (!done) return;
    const interpretation = model.interpretationAt(done.index, source);
    interpretation.source ??= source;
    interpretation.text = done.transcript;
    setLanguages(done.index, done.detected, done.target);
    const original = model.transcriptionArray[done.index]?.text;
    if (original) model.translatedContentRef.set(done.index, original);
    model.deltaBuffers.delete(done.index);
    model.changed(done.index);
  }

  function networkQuality(source: SegmentSource, event: EventObject): void {
    if (source !== 'mic' || !isObject(event.stats)) return;
    const quality = event.stats.quality;
    if (quality === undefined || quality === null) return;
    if (typeof quality !== 'string' || quality.length > 64) throw new MalformedEvent('quality is not a text');
    if (quality === lastQuality) return;
    lastQuality = quality;
    const pc = deps.micPeerConnection?.() ?? null;
    if (pc) void applyAudioQuality(pc, quality);
  }

  function apply(source: SegmentSource, event: EventObject): void {
    switch (event.type) {
      case 'response.input_audio_stats': {
        const vad = level(event, 'vad');
        if (vad !== absent) deps.setLevelTarget?.(source, vad);
        return;
      }
      case 'response.speaker_badge.update': return speakerBadge(source, event);
      case 'response.inter_transcript.done': return interimTranscript(source, event);
      case 'response.user_transcript.done': return finalTranscript(source, event);
      case 'response.audio_transcript.delta': return interpretationDelta(source, event);
      case 'response.audio_transcript.done': return interpretationDone(source, event);
      case 'network_quality_stats': return networkQuality(source, event);
      default: return; // speech started/misfired, user_transcript.final and unknown types
    }
  }

  return (source, text) => {
    if (source !== 'mic' && source !== 'desktop') return;
    try {
      if (typeof text !== 'string' || text.length > MAX_EVENT_MESSAGE) throw new MalformedEvent('message too long');
      const event: unknown = JSON.parse(text);
      if (!isObject(event)) throw new MalformedEvent('event is not an object');
      apply(source, event);
    } catch (error) {
      console.error(PIPELINE_TEXTS[source].dispatchError, error);
    }
  };
}
