// Generated hostile broadcast payloads and stored rows for the live-share viewer's model: nothing
// thrown, every line keeps text fields, and a well-formed event still lands afterwards.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { noticeChanges, INITIAL_TYPING, shownTranslation, typingTick } from './typing';
import { applyShareEvent, applyStoredRows, EMPTY_VIEWER_MODEL, lineIndices, SHARE_EVENTS, translationIn } from './viewer-model';

const RUNS = { numRuns: Number(process.env.FUZZ_RUNS) || 200 };
const field = fc.oneof(
  fc.jsonValue({ maxDepth: 3 }),
  fc.constantFrom(-1, 0.5, 2 ** 53, 1e308, '', '0', '__proto__', 'x'.repeat(5000)),
  fc.nat(6),
);
const payload = fc.oneof(
  fc.jsonValue({ maxDepth: 3 }),
  fc.record({
    segmentIndex: field, interimText: field, originalText: field, timestamp: field, language: field, translatedText: field,
    translations: fc.oneof(field, fc.dictionary(fc.constantFrom('ko', 'en', '__proto__', 'constructor', 'zh-TW'), field)),
  }, { requiredKeys: [] }),
);
const eventName = fc.oneof(fc.constantFrom(...SHARE_EVENTS), fc.string({ maxLength: 12 }));

describe('the viewer model under hostile input', () => {
  it('keeps its shape through any events and rows, and still takes a good event', () => {
    fc.assert(
      fc.property(fc.array(fc.tuple(eventName, payload), { maxLength: 12 }), fc.array(fc.dictionary(fc.string({ maxLength: 16 }), field), { maxLength: 4 }), (events, rows) => {
        let model = applyStoredRows(EMPTY_VIEWER_MODEL, rows);
        for (const [event, p] of events) model = applyShareEvent(model, event, p);
        let typing = noticeChanges(INITIAL_TYPING, model, 'ko');
        typing = typingTick(typing, model, 'ko');
        for (const i of lineIndices(model)) {
          expect(typeof model.lines[i].text).toBe('string');
          expect(typeof model.lines[i].timestamp).toBe('string');
          expect(typeof translationIn(model, i, 'ko')).toBe('string');
          const shown = shownTranslation(typing, model, 'ko', i);
          expect(shown === null || typeof shown === 'string').toBe(true);
        }
        expect(lineIndices(model).every((i) => Number.isInteger(i) && i >= 0 && i <= 1_000_000)).toBe(true);
        const after = applyShareEvent(model, 'new_translation', { segmentIndex: 3, originalText: 'still', timestamp: '', translations: { ko: '여전히' } });
        expect([after.lines[3].text, translationIn(after, 3, 'ko')]).toEqual(['still', '여전히']);
      }),
      RUNS,
    );
  });
});
