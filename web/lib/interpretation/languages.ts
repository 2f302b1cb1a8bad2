// The interpretation languages: one list serves as input and as output choices. The name is what
// is stored and shown (through the UI-language lookup), the code is what the servers receive.

export interface InterpretationLanguage {
  name: string;
  code: string;
}

export const interpretationLanguages: readonly InterpretationLanguage[] = [
  { name: 'English', code: 'en' },
  { name: '한국어', code: 'ko' },
  { name: '简体中文', code: 'zh-CN' },
  { name: '繁體中文', code: 'zh-TW' },
  { name: '日本語', code: 'ja' },
  { name: 'Español', code: 'es' },
  { name: 'Português', code: 'pt' },
  { name: 'Français', code: 'fr' },
  { name: 'ไทย', code: 'th' },
  { name: 'Tiếng Việt', code: 'vi' },
  { name: 'Bahasa Indonesia', code: 'id' },
  { name: 'Oʻzbekcha', code: 'uz' },
  { name: 'Русский', code: 'ru' },
  { name: 'العربية', code: 'ar' },
  { name: 'Deutsch', code: 'de' },
  { name: 'Türkçe', code: 'tr' },
  { name: 'Polski', code: 'pl' },
  { name: 'Català', code: 'ca' },
  { name: 'Nederlands', code: 'nl' },
  { name: 'Svenska', code: 'sv' },
  { name: 'Italiano', code: 'it' },
  { name: 'हिन्दी', code: 'hi' },
  { name: 'Bahasa Melayu', code: 'ms' },
  { name: 'Қазақша', code: 'kk' },
];

export interface LanguagePair {
  input: string;
  output: string;
}

export function isInterpretationLanguage(name: unknown): name is string {
  return typeof name === 'string' && interpretationLanguages.some((l) => l.name === name);
}


const TRADITIONAL_CHINESE = /(?:^|[-_])(tw|hk|mo|hant)(?:[-_]|$)/;

/** The table's language for a browser language tag, or none. */
export function guessLanguage(browserLanguage: string | undefined | null): string | undefined {
  const tag = (browserLanguage ?? '').toLowerCase();
  if (tag === '') return undefined;
  if (tag.startsWith('zh')) return TRADITIONAL_CHINESE.test(tag) ? '繁體中文' : '简体中文';
  const primary = tag.split(/[-_]/, 1)[0];
  return interpretationLanguages.find((l) => l.code.split('-', 1)[0].toLowerCase() === primary)?.name;
}

/** The default pair: the browser's language into English, or English into Korean. */
export function defaultLanguages(browserLanguage: string | undefined | null): LanguagePair {
  const guess = guessLanguage(browserLanguage);
  return guess !== undefined && guess !== 'English' ? { input: guess, output: 'English' } : { input: 'English', output: '한국어' };
}

/** The pair at mount: each side from its first candidate that is a table name, else the default. */
export function initialLanguages(
  candidates: { input: unknown[]; output: unknown[] },
  browserLanguage: string | undefined | null,
): LanguagePair {
  const defaults = defaultLanguages(browserLanguage);
  const first = (list: unknown[]) => list.find((v) => v !== undefined && v !== null && v !== '');
  const input = first(candidates.input);
  const output = first(candidates.output);
  return {
    input: isInterpretationLanguage(input) ? input : defaults.input,
    output: isInterpretationLanguage(output) ? output : defaults.output,
  };
}

/** Choosing the side's language; choosing what the other side holds swaps the two. */
export function chooseLanguage(pair: LanguagePair, side: 'input' | 'output', name: string): LanguagePair {
  if (side === 'output') return name === pair.input ? { input: pair.output, output: name } : { ...pair, output: name };
  return name === pair.output ? { input: name, output: pair.input } : { ...pair, input: name };
}

export function swapLanguages(pair: LanguagePair): LanguagePair {
  return { input: pair.output, output: pair.input };
}

/** The code of a table name, or undefined (the requests then use their own fallback). */
export function codeOfLanguage(name: string): string | undefined {
  return interpretationLanguages.find((l) => l.name === name)?.code;
}

/** The default pair for this browser, in the session settings' field names. */
export function browserDefaultLanguages(): { inputLang: string; outputLang: string } {
  const pair = defaultLanguages(typeof navigator === 'undefined' ? undefined : navigator.language);
  return { inputLang: pair.input, outputLang: pair.output };
}
