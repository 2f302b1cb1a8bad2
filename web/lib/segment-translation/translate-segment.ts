// The stop's REST translation of a segment whose interpretation never finished, merged into the
// transcript model.
import type { SeamContext } from '@/lib/session/seams';
import { formatElapsed } from '@/lib/session/session-store';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { sentencesOf } from './sentences';
import { translateText, type TranslateTextResult } from './translate-text';

/** An interpretation that already holds the earlier sentences keeps them and gains the last. */
function merged(old: string, transcript: string, result: TranslateTextResult): string {
  if (result.previousSentences === '' || old === '') return result.translation;
  const kept = sentencesOf(transcript).length - 1;
  const oldSentences = sentencesOf(old);
  return oldSentences.length >= kept ? oldSentences.slice(0, kept).join('') + result.translation : old + result.translation;
}

export function createSegmentTranslator(model: TranscriptModel) {
  return async function translateSegment(ctx: SeamContext, index: number): Promise<void> {
    const entry = model.transcriptionArray[index];
    const text = entry?.text ?? '';
    if (text === '' || model.translatedContentRef.get(index) === text) return;
    if (index < 0 || index >= model.interpretationArray.length) {
      console.warn(`[Translation] interpretation 배열 인덱스 범위 초과: ${index}`);
      return;
    }
    try {
      const { settings, elapsedSeconds } = ctx.store.get();
      const result = await translateText({
        textInput: text,
        index,
        documentIndex: index + model.droppedSegments,
        transcriptionArray: model.transcriptionArray,
        interpretationArray: model.interpretationArray,
        selectedInputLang: settings.inputLang,
        selectedOutputLang: settings.outputLang,
        timestamp: entry.timestamp || formatElapsed(elapsedSeconds),
        docNum: ctx.docNum,
        isPartial: false,
        glossaryTerms: ctx.glossaryTerms,
      });
      // The segment is found by its entry: another document emptied the model meanwhile, or a
      // loaded document or the oldest segments' drop moved it, or its texts were released or
      // dropped meanwhile.
      const at = model.transcriptionArray.indexOf(entry);
      if (at < 0 || at >= model.interpretationArray.length || model.isReleased(at)) return;
      const interpretation = model.interpretationArray[at];
      interpretation.text = merged(interpretation.text, entry.text, result);
      model.translatedContentRef.set(at, text);
      model.changed(at);
    } catch (error) {
      console.error(`[Translation] Error for segment ${index}:`, error);
    }
  };
}
