import { describe, expect, it } from 'vitest';
import { INITIAL_TYPING, isTyping, noticeChanges, shownTranslation, typingTick, type TypingState } from './typing';
import { applyShareEvent, applyStoredRows, EMPTY_VIEWER_MODEL, type ViewerModel } from './viewer-model';

const stored = applyStoredRows(EMPTY_VIEWER_MODEL, [
  { segment_index: 0, original_text: 'Hello', ko_translation: '안녕', en_translation: 'Hello' },
  { segment_index: 1, original_text: 'Bye', ko_translation: '잘 가', en_translation: 'Bye now' },
]);

function tickUntilDone(state: TypingState, model: ViewerModel, code: string, seen: Array<string | null>, index: number): TypingState {
  for (let n = 0; n < 100 && isTyping(state); n++) {
    state = typingTick(state, model, code);
    seen.push(shownTranslation(state, model, code, index));
  }
  return state;
}

describe('typing of new translations', () => {
  it('shows stored lines at once and types a later translation one character per tick', () => {
    let state = noticeChanges(INITIAL_TYPING, stored, 'ko');
    expect(isTyping(state)).toBe(false);
    expect(shownTranslation(state, stored, 'ko', 0)).toBe('안녕');

    const model = applyShareEvent(stored, 'new_translation', { segmentIndex: 2, originalText: 'Thanks', timestamp: '', translations: { ko: '고마워요' } });
    state = noticeChanges(state, model, 'ko');
    expect(state.typing).toEqual({ 2: 0 });
    expect(shownTranslation(state, model, 'ko', 2)).toBeNull();
    const seen: Array<string | null> = [];
    state = tickUntilDone(state, model, 'ko', seen, 2);
    expect(seen).toEqual(['고', '고마', '고마워', '고마워요', '고마워요']);
    expect(shownTranslation(state, model, 'ko', 0)).toBe('안녕');
  });

  it('an empty model is not the first occasion: the stored rows that follow it are not typed', () => {
    let state = noticeChanges(INITIAL_TYPING, EMPTY_VIEWER_MODEL, 'ko');
    state = noticeChanges(state, stored, 'ko');
    expect(isTyping(state)).toBe(false);
  });

  it('never draws a translation equal to its original', () => {
    let state = noticeChanges(INITIAL_TYPING, stored, 'en');
    expect(shownTranslation(state, stored, 'en', 0)).toBeNull();
    const model = applyShareEvent(stored, 'single_translation_update', { segmentIndex: 1, language: 'en', translatedText: 'Bye' });
    state = noticeChanges(state, model, 'en');
    expect(isTyping(state)).toBe(false);
    expect(shownTranslation(state, model, 'en', 1)).toBeNull();
  });

  it('a change of language types the lines whose text in it differs from the remembered one', () => {
    let state = noticeChanges(INITIAL_TYPING, stored, 'ko');
    state = noticeChanges(state, stored, 'en');
    // "Hello" equals its original: not typed; "Bye now" differs from "잘 가": typed again.
    expect(state.typing).toEqual({ 1: 0 });
  });

  it('a line being typed is not restarted by a change of its text; it types to the new length', () => {
    let state = noticeChanges(INITIAL_TYPING, stored, 'ko');
    let model = applyShareEvent(stored, 'single_translation_update', { segmentIndex: 0, language: 'ko', translatedText: '안녕하' });
    state = noticeChanges(state, model, 'ko');
    state = typingTick(typingTick(state, model, 'ko'), model, 'ko');
    model = applyShareEvent(model, 'single_translation_update', { segmentIndex: 0, language: 'ko', translatedText: '안녕하세요' });
    state = noticeChanges(state, model, 'ko');
    expect(state.typing).toEqual({ 0: 2 });
    const seen: Array<string | null> = [];
    tickUntilDone(state, model, 'ko', seen, 0);
    expect(seen.at(-1)).toBe('안녕하세요');
  });
});
