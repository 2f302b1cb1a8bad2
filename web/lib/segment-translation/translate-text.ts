// One segment translated by the REST service. A segment of complete sentences sends only its last
// sentence, with the earlier ones (and what the interpretation already holds of them) as chat
// history, so that the service continues the translation instead of redoing it.
import { apiPaths, readJson, restCall } from '@/lib/api';
import { isCompleteSentences, sentencesOf } from './sentences';

const FIRST_CHAT = 'first chat';

export interface TextEntry {
  text: string;
}

export interface TranslateTextInput {
  textInput: string;
  /** The segment's index in the lists. */
  index: number;
  /** Its index in the document, sent as `index`, when the lists no longer hold the oldest segments. */
  documentIndex?: number;
  transcriptionArray: readonly TextEntry[];
  interpretationArray: readonly TextEntry[];
  /** Language names, not codes. */
  selectedInputLang: string;
  selectedOutputLang: string;
  timestamp: string;
  /** The open document number; none leaves `docNum` out of the request. */
  docNum?: string | null;
  isPartial?: boolean;
  glossaryTerms?: readonly string[];
}

export interface TranslateTextResult {
  translation: string;
  index: number;
  isLastSentence: boolean;
  previousSentences: string;
}

type HistoryItem = { role: 'user' | 'assistant'; content: string };

function previousText(list: readonly TextEntry[], index: number): string {
  const text = list.length > 1 && index > 0 ? list[index - 1]?.text : undefined;
  return typeof text === 'string' && text !== '' ? text : FIRST_CHAT;
}

/** The translated text; a refused request or an answer without a text throws. */
async function requestTranslation(body: Record<string, unknown>): Promise<string> {
  const response = await restCall(apiPaths.main.translate, 'POST', body);
  if (!response.ok) throw new Error(`translate failed (${response.status})`);
  const data = (await readJson<{ data?: unknown }>(response))?.data;
  if (typeof data !== 'string' || data === '') throw new Error('translate answer without a translation');
  return data;
}

export async function translateText(input: TranslateTextInput): Promise<TranslateTextResult> {
  const { textInput, index } = input;
  const sentences = sentencesOf(textInput);
  const history: HistoryItem[] = [
    { role: 'user', content: previousText(input.transcriptionArray, index) },
    { role: 'assistant', content: previousText(input.interpretationArray, index) },
  ];
  let sent = textInput;
  let previousSentences = '';
  if (isCompleteSentences(textInput, sentences)) {
    sent = sentences[sentences.length - 1];
    previousSentences = sentences.slice(0, -1).join('');
    const current = sentencesOf(input.interpretationArray[index]?.text ?? '');
    if (previousSentences !== '') history.push({ role: 'user', content: previousSentences });
    if (current.length > 0) history.push({ role: 'assistant', content: current.join('') });
  }
  const glossary = input.glossaryTerms && input.glossaryTerms.length > 0 ? { glossaryTerms: [...input.glossaryTerms] } : {};
  const translation = await requestTranslation({
    textInput: sent,
    transHistory: history,
    inputLang: input.selectedInputLang,
    outputLang: input.selectedOutputLang,
    timestamp: input.timestamp,
    ...(input.docNum ? { docNum: input.docNum } : {}),
    index: input.documentIndex ?? index,
    isPartial: input.isPartial ?? false,
    ...glossary,
  });
  return { translation, index, isLastSentence: true, previousSentences };
}
