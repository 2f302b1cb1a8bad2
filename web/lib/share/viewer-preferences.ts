// The viewer's display choices: the language list and its first choice, the text size shared
// with the caption view, and what Copy writes.
import { interpretationLanguages } from '@/lib/interpretation/languages';
import { lineIndices, translationIn, type ViewerModel } from './viewer-model';

// The viewer's codes in the list's order; its Simplified Chinese is the interpretation list's "zh-CN".
const VIEWER_CODES = ['ko', 'en', 'zh', 'zh-TW', 'ja', 'vi', 'th', 'id', 'ar', 'uz'] as const;

export type ViewerLanguageCode = (typeof VIEWER_CODES)[number];

function ownName(code: ViewerLanguageCode): string {
  const interpretationCode = code === 'zh' ? 'zh-CN' : code;
  const language = interpretationLanguages.find((l) => l.code === interpretationCode);
  if (!language) throw new Error(`viewer language ${code} is not an interpretation language`);
  return language.name;
}

/** The display languages in the list's order: their own name and their code. */
export const VIEWER_LANGUAGES: readonly { name: string; code: ViewerLanguageCode }[] = VIEWER_CODES.map((code) => ({ name: ownName(code), code }));

/** The first choice from the browser's language tag. */
export function initialViewerLanguage(browserLanguage: string | undefined): ViewerLanguageCode {
  const tag = (browserLanguage ?? '').toLowerCase();
  if (tag.startsWith('ko')) return 'ko';
  if (tag.startsWith('en')) return 'en';
  if (tag.startsWith('zh-tw') || tag.startsWith('zh-hk')) return 'zh-TW';
  if (tag.startsWith('zh')) return 'zh';
  for (const code of ['ja', 'vi', 'th', 'id', 'ar', 'uz'] as const) if (tag.startsWith(code)) return code;
  return 'zh';
}

export const VIEWER_FONT = { min: 12, max: 36, step: 4, fallback: 16 } as const;

const clamp = (value: number) => Math.min(VIEWER_FONT.max, Math.max(VIEWER_FONT.min, value));

/** The stored size text: its leading integer held to 12..36 and moved to the nearest 12 + 4k. */
export function viewerFontSizeOf(stored: string | null): number {
  const match = stored === null ? null : /^\s*[-+]?\d+/.exec(stored);
  if (!match) return VIEWER_FONT.fallback;
  const value = clamp(parseInt(match[0], 10));
  // Math.round takes halves up, as the steps want.
  return clamp(VIEWER_FONT.min + VIEWER_FONT.step * Math.round((value - VIEWER_FONT.min) / VIEWER_FONT.step));
}

/** One step down (-1) or up (+1) from the nearest step of `size`. */
export function stepViewerFont(size: number, direction: -1 | 1): number {
  const base = VIEWER_FONT.min + VIEWER_FONT.step * Math.round((size - VIEWER_FONT.min) / VIEWER_FONT.step);
  return clamp(base + direction * VIEWER_FONT.step);
}

/** The pixel sizes of an original line and of a translation at text size `size`. */
export function viewerTextStyles(size: number) {
  return {
    original: { fontSize: Math.round(0.8 * size), lineHeight: `${Math.round(0.8 * size * 1.6)}px` },
    translation: { fontSize: size, lineHeight: `${Math.round(1.6 * size)}px` },
  };
}

export type ViewerCopyChoice = 'all' | 'transcription' | 'interpretation' | 'summary';

export const VIEWER_COPY_CHOICES: ReadonlyArray<{ value: ViewerCopyChoice; label: string }> = [
  { value: 'all', label: 'All' },
  { value: 'transcription', label: 'Transcription' },
  { value: 'interpretation', label: 'Interpretation' },
  { value: 'summary', label: 'Summary' },
];

const joinedTexts = (texts: string[]) => texts.map((t) => t.trim()).filter((t) => t !== '').join('\n');

/** What Copy writes; the viewer has no summary, so "summary" copies an empty text. */
export function viewerCopyText(choice: ViewerCopyChoice, model: ViewerModel, code: string): string {
  const indices = lineIndices(model);
  const transcription = joinedTexts(indices.map((i) => model.lines[i].text));
  const interpretation = joinedTexts(Object.keys(model.translations).map(Number).sort((a, b) => a - b).map((i) => translationIn(model, i, code)));
  switch (choice) {
    case 'transcription': return transcription;
    case 'interpretation': return interpretation;
    case 'summary': return '';
    case 'all': return `${transcription}\n\n${interpretation}`;
  }
}
