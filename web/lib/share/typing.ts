// The typing effect of new translations: which lines start typing when the model or the language
// changes, one more character per tick while they type, and what a line shows meanwhile.
import { translationIn, type ViewerModel } from './viewer-model';

export const TYPING_TICK_MS = 7;

export interface TypingState {
  /** Null until the first model with translations has been seen: stored lines are not typed. */
  remembered: Readonly<Record<number, string>> | null;
  /** Lines being typed and the characters shown of each. */
  typing: Readonly<Record<number, number>>;
}

export const INITIAL_TYPING: TypingState = { remembered: null, typing: {} };

function ordered(keys: object): number[] {
  return Object.keys(keys).map(Number).sort((a, b) => a - b);
}

/** After a change of the translations, the lines or the language `code`. */
export function noticeChanges(state: TypingState, model: ViewerModel, code: string): TypingState {
  const withTranslations = ordered(model.translations);
  if (withTranslations.length === 0) return state;
  const remembered: Record<number, string> = {};
  for (const i of withTranslations) remembered[i] = translationIn(model, i, code);
  if (state.remembered === null) return { remembered, typing: state.typing };
  const typing = { ...state.typing };
  const indices = new Set([...ordered(model.lines), ...withTranslations]);
  for (const i of [...indices].sort((a, b) => a - b)) {
    const t = translationIn(model, i, code);
    const original = model.lines[i]?.text ?? '';
    if (t !== '' && t !== state.remembered[i] && t !== original && typing[i] === undefined) typing[i] = 0;
  }
  return { remembered, typing };
}

/** One tick: every typing line shows one more character; a line that shows all of it stops. */
export function typingTick(state: TypingState, model: ViewerModel, code: string): TypingState {
  const typing: Record<number, number> = {};
  for (const i of ordered(state.typing)) {
    const length = Array.from(translationIn(model, i, code)).length;
    if (state.typing[i] >= length) continue;
    typing[i] = state.typing[i] + 1;
  }
  return { ...state, typing };
}

export const isTyping = (state: TypingState) => Object.keys(state.typing).length > 0;

/** The translation line i shows, or null for none. */
export function shownTranslation(state: TypingState, model: ViewerModel, code: string, i: number): string | null {
  const t = translationIn(model, i, code);
  const original = model.lines[i]?.text ?? '';
  const shown = state.typing[i];
  // A line that starts typing shows nothing yet rather than its whole text for one tick.
  if (shown !== undefined) return shown > 0 ? Array.from(t).slice(0, shown).join('') : null;
  if (t !== '' && t !== original && state.remembered?.[i] === t) return t;
  return null;
}
