import { describe, expect, it } from 'vitest';
import { splitSummaryItems } from './split-items';

describe('the summary text as display items', () => {
  it.each<[string, string, string[]]>([
    ['no text', '', []],
    ['two dash lines', '- a\n- b', ['- a', '- b']],
    ['dash lines with Windows line breaks', '- a\r\n- b\r\n', ['- a', '- b']],
    ['a second " - " inside a dash line cuts it there', '- first - second\n- third', ['- first', '- third']],
    ['lines without a leading dash are left out beside dash lines', 'Intro\n- a\nnote\n- b', ['- a', '- b']],
    ['a dash without white space after it is no item', '-a\n- b', ['- b']],
    ['a dash item keeps its leading spaces out', '-   spaced   \n- b', ['-   spaced', '- b']],
    ['paragraphs after one and two blank lines', 'one\n\ntwo\n\n\nthree', ['one', 'two', 'three']],
    ['a single line break stays inside a paragraph', 'one\ntwo\n\nthree', ['one\ntwo', 'three']],
    ['paragraphs with Windows line breaks', 'one\r\n\r\ntwo', ['one', 'two']],
    ['white space only', '  \n\n\n ', []],
    ['a dash in the middle of a line is no item', 'a - b\n\nc', ['a - b', 'c']],
  ])('%s', (_name, text, items) => {
    expect(splitSummaryItems(text)).toEqual(items);
  });
});
