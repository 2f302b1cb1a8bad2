// A list in a summary answer (templates, saved results), read as outside input: the valid items
// in order, at most MAX_SUMMARY_LIST of them: far more templates than a select can offer.
export const MAX_SUMMARY_LIST = 500;

/** The first valid items of `value`, or null when it is no list. */
export function boundedList<T>(value: unknown, each: (item: unknown) => T | null): T[] | null {
  if (!Array.isArray(value)) return null;
  const items: T[] = [];
  for (let i = 0; i < value.length && items.length < MAX_SUMMARY_LIST; i++) {
    const item = each(value[i]);
    if (item !== null) items.push(item);
  }
  return items;
}
