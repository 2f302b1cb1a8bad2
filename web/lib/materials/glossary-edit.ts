// The glossary editor's term list: adding skips an exact duplicate, an edit stores the trimmed
// text in place (empty deletes it; duplicates are the user's call there), and every change marks
// the list dirty.
export interface GlossaryDraft {
  terms: string[];
  dirty: boolean;
  /** The index of the term being edited, or null. */
  editing: number | null;
}

export const openDraft = (terms: readonly string[] | null | undefined): GlossaryDraft => ({ terms: [...(terms ?? [])], dirty: false, editing: null });

/** Adds `text`; answers the draft and whether the add field should be cleared. */
export function addTerm(draft: GlossaryDraft, text: string): { draft: GlossaryDraft; clear: boolean } {
  const term = text.trim();
  if (term === '') return { draft, clear: false };
  if (draft.terms.includes(term)) return { draft, clear: true };
  return { draft: { ...draft, terms: [...draft.terms, term], dirty: true }, clear: true };
}

export function startEdit(draft: GlossaryDraft, index: number): GlossaryDraft {
  return index >= 0 && index < draft.terms.length ? { ...draft, editing: index } : draft;
}

export const cancelEdit = (draft: GlossaryDraft): GlossaryDraft => ({ ...draft, editing: null });

export function confirmEdit(draft: GlossaryDraft, text: string): GlossaryDraft {
  const index = draft.editing;
  if (index === null) return draft;
  const term = text.trim();
  const terms = term === '' ? draft.terms.filter((_, i) => i !== index) : draft.terms.map((t, i) => (i === index ? term : t));
  return { terms, dirty: true, editing: null };
}

export function deleteTerm(draft: GlossaryDraft, index: number): GlossaryDraft {
  if (index < 0 || index >= draft.terms.length) return draft;
  const editing = draft.editing === null || draft.editing === index ? null : draft.editing > index ? draft.editing - 1 : draft.editing;
  return { terms: draft.terms.filter((_, i) => i !== index), dirty: true, editing };
}
