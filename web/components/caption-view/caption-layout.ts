// Which captions the panel draws, on which side, and at what sizes.
import type { InterpretationEntry, SegmentSource, TranscriptionEntry } from '@/lib/session-events/transcript-model';

export const INITIAL_WINDOW = 150;
export const WINDOW_GROWTH = 150;

export type BubbleSide = 'left' | 'right';

function base(code: string | undefined): string {
  return (code ?? '').split('-')[0].toLowerCase();
}

/** Right when the caption is in the output language and input and output differ. */
export function bubbleSide(transcriptLang: string | undefined, inputCode: string | undefined, outputCode: string | undefined): BubbleSide {
  const lang = base(transcriptLang);
  const output = base(outputCode);
  return lang !== '' && output !== '' && lang === output && base(inputCode) !== output ? 'right' : 'left';
}

export interface FontMetrics {
  main: number;
  mainLineHeight: number;
  small: number;
  smallLineHeight: number;
  speaker: number;
}

/** Divided by the page zoom, so captions keep their size on screen whatever the zoom. */
export function fontMetrics(fontSize: number, zoom: number): FontMetrics {
  const main = Math.max(1, Math.round(fontSize / zoom));
  const small = Math.round(0.6 * main);
  return {
    main,
    mainLineHeight: Math.round(1.4 * main),
    small,
    smallLineHeight: Math.round(1.4 * small),
    speaker: Math.max(9, small - 2),
  };
}

/** The interpretation is worth a line of its own only when it says something else. */
export function shownInterpretation(transcript: string, interpretation: string | undefined): string | null {
  const text = (interpretation ?? '').trim();
  return text !== '' && text !== transcript.trim() ? interpretation! : null;
}

export interface CaptionItem {
  index: number;
  transcript: string;
  interpretation: string | null;
  typedLength: number;
  typing: boolean;
  lang: string | undefined;
  source: SegmentSource | undefined;
  speakerNum: number | undefined;
}

/** The last `windowSize` indexes with a transcript, typing applied. */
export function selectCaptions(
  transcripts: readonly TranscriptionEntry[],
  interpretations: readonly InterpretationEntry[],
  windowSize: number,
  typing: ReadonlyMap<InterpretationEntry, number>,
): CaptionItem[] {
  const items: CaptionItem[] = [];
  for (let i = Math.max(0, transcripts.length - windowSize); i < transcripts.length; i++) {
    const entry = transcripts[i];
    if (!entry || entry.text.trim() === '') continue;
    const interpretation = shownInterpretation(entry.text, interpretations[i]?.text);
    const typed = interpretations[i] ? typing.get(interpretations[i]) : undefined;
    const isTyping = typed !== undefined && interpretation !== null;
    items.push({
      index: i,
      transcript: entry.text,
      interpretation,
      typedLength: isTyping ? typed : interpretation?.length ?? 0,
      typing: isTyping,
      lang: entry.lang,
      source: entry.source,
      speakerNum: typeof entry.speakerNum === 'number' ? entry.speakerNum : undefined,
    });
  }
  return items;
}
