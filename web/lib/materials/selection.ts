// The user's chosen materials, kept as a JSON list of ids. Every change writes the whole set and
// tells the views; a storage that refuses keeps the set in memory only.
import { SELECTED_MATERIALS_KEY } from '@/lib/config/app-config';
import { ignoreError } from '@/lib/errors/ignore-error';

export const MATERIAL_SELECTION_EVENT = 'material-selection-update';
export const MATERIAL_LIST_EVENT = 'material-list-update';

export type MaterialId = string | number;

/** The stored ids, or an empty list when absent, unreadable or not a list of ids. */
export function readSelectedMaterials(): MaterialId[] {
  try {
    const text = window.localStorage.getItem(SELECTED_MATERIALS_KEY);
    if (text === null) return [];
    const ids: unknown = JSON.parse(text);
    if (!Array.isArray(ids)) return [];
    return ids.filter((id): id is MaterialId => typeof id === 'string' || typeof id === 'number');
  } catch {
    return [];
  }
}

export function storeSelectedMaterials(ids: readonly MaterialId[]): void {
  try {
    window.localStorage.setItem(SELECTED_MATERIALS_KEY, JSON.stringify(ids));
  } catch (error) {
    ignoreError('storage refused: the selection stays in memory', error);
  }
  window.dispatchEvent(new Event(MATERIAL_SELECTION_EVENT));
}

export const sameId = (a: MaterialId, b: MaterialId) => String(a) === String(b);

/** The set with `id` added when absent, removed when present. */
export function toggledSelection(ids: readonly MaterialId[], id: MaterialId): MaterialId[] {
  return ids.some((x) => sameId(x, id)) ? ids.filter((x) => !sameId(x, id)) : [...ids, id];
}

export function withoutId(ids: readonly MaterialId[], id: MaterialId): MaterialId[] {
  return ids.filter((x) => !sameId(x, id));
}
