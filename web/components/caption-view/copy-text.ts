// What the browser layout's Copy button writes to the clipboard for each choice.
export type CopyChoice = 'all' | 'transcription' | 'interpretation' | 'summary';

export const COPY_CHOICES: ReadonlyArray<{ value: CopyChoice; label: string }> = [
  { value: 'all', label: 'All' },
  { value: 'transcription', label: 'Transcription' },
  { value: 'interpretation', label: 'Interpretation' },
  { value: 'summary', label: 'Summary' },
];

export interface CopySource {
  transcripts: ReadonlyArray<{ text: string }>;
  interpretations: ReadonlyArray<{ text: string }>;
  summary: readonly string[];
}

function joined(lines: ReadonlyArray<{ text: string }> | readonly string[]): string {
  return lines.map((line) => (typeof line === 'string' ? line : line.text).trim()).join('\n');
}

export function copyText(choice: CopyChoice, source: CopySource): string {
  const transcription = joined(source.transcripts);
  const interpretation = joined(source.interpretations);
  const summary = joined(source.summary);
  switch (choice) {
    case 'transcription': return transcription;
    case 'interpretation': return interpretation;
    case 'summary': return summary;
    case 'all': return `${transcription}\n\n${interpretation}\n\n${summary}`;
  }
}
