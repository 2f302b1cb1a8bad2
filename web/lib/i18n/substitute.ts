export type TextValues = Readonly<Record<string, string | number>>;

/**
 * Puts each value in place of the first "{name}" of the text. Values are inserted as plain
 * text: no replacement patterns ("$&", "$1") are interpreted, and an inserted value is never
 * searched for placeholders itself.
 */
export function fillText(text: string, values: TextValues): string {
  const spots = Object.entries(values)
    .map(([name, value]) => ({ at: text.indexOf(`{${name}}`), length: name.length + 2, value: String(value) }))
    .filter((spot) => spot.at >= 0)
    .sort((a, b) => a.at - b.at);
  let result = '';
  let from = 0;
  for (const spot of spots) {
    result += text.slice(from, spot.at) + spot.value;
    from = spot.at + spot.length;
  }
  return result + text.slice(from);
}
