// A sentence is a run without ".", "?" or "!", closed by one of them and one whitespace
// character: a final sentence needs whitespace after its mark to count as complete.
const SENTENCE = /[^.?!]+[.?!]\s/g;

export function sentencesOf(text: string): string[] {
  return text.match(SENTENCE) ?? [];
}

/** At least one sentence, and nothing outside the sentences but surrounding whitespace. */
export function isCompleteSentences(text: string, sentences: readonly string[] = sentencesOf(text)): boolean {
  return sentences.length > 0 && sentences.join('').trim() === text.trim();
}
