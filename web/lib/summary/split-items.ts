// The summary text as the boxes of the summary tab: its dash lines when it has any, else its
// paragraphs.
const DASH_ITEM = /^-\s[\s\S]*?(?=(?:\r?\n)?-\s|$)/gm;
const PARAGRAPH_BREAK = /(?:\r?\n){2,}/;

const trimmedNonEmpty = (parts: readonly string[]) => parts.map((part) => part.trim()).filter((part) => part !== '');

export function splitSummaryItems(text: string): string[] {
  if (text === '') return [];
  const dashed = trimmedNonEmpty(text.match(DASH_ITEM) ?? []);
  if (dashed.length > 0) return dashed;
  return trimmedNonEmpty(text.split(PARAGRAPH_BREAK));
}
