import { describe, expect, it } from 'vitest';
import { addTerm, cancelEdit, confirmEdit, deleteTerm, openDraft, startEdit } from './glossary-edit';

describe('glossary draft', () => {
  it.each([
    ['appends a new trimmed term', ['cell'], '  gene ', ['cell', 'gene'], true, true],
    ['only clears the field for an existing term', ['cell', 'gene'], 'gene', ['cell', 'gene'], true, false],
    ['ignores a blank text', ['cell'], '   ', ['cell'], false, false],
  ])('add %s', (_, terms, text, after, clear, dirty) => {
    const result = addTerm(openDraft(terms), text);
    expect(result.draft.terms).toEqual(after);
    expect(result.clear).toBe(clear);
    expect(result.draft.dirty).toBe(dirty);
  });

  it.each([
    ['stores the trimmed text in place', ' RNA ', ['cell', 'RNA', 'lab']],
    ['deletes the term when emptied', '  ', ['cell', 'lab']],
    ['allows a duplicate', 'cell', ['cell', 'cell', 'lab']],
  ])('an edit %s', (_, text, after) => {
    const draft = confirmEdit(startEdit(openDraft(['cell', 'gene', 'lab']), 1), text);
    expect(draft).toEqual({ terms: after, dirty: true, editing: null });
  });

  it('a cancelled edit leaves the list clean', () => {
    expect(cancelEdit(startEdit(openDraft(['cell']), 0))).toEqual({ terms: ['cell'], dirty: false, editing: null });
  });

  it.each([
    ['the edited term ends its edit', 1, null],
    ['an earlier term keeps the edit on the same term', 0, 0],
    ['a later term keeps the edit', 2, 1],
  ])('deleting %s', (_, index, editing) => {
    const draft = deleteTerm(startEdit(openDraft(['a', 'b', 'c']), 1), index);
    expect(draft.editing).toBe(editing);
    expect(draft.terms).toHaveLength(2);
    expect(draft.dirty).toBe(true);
    if (draft.editing !== null) expect(draft.terms[draft.editing]).toBe('b');
  });

  it('opening copies the terms: none gives an empty list', () => {
    const source = ['cell'];
    const draft = openDraft(source);
    addTerm(draft, 'gene').draft.terms.push('x');
    expect(source).toEqual(['cell']);
    expect(openDraft(null)).toEqual({ terms: [], dirty: false, editing: null });
  });
});
