import { describe, expect, it } from 'vitest';
import { materialRecord } from './materials-api';

describe('materialRecord', () => {
  it.each([
    ['a whole record', { id: 1, filename: 'a.pdf', status: 'ready', error_message: null, glossary: ['x'] }, { id: 1, filename: 'a.pdf', status: 'ready', error_message: null, glossary: ['x'] }],
    ['a glossary that is not a list', { id: 'm1', filename: 'a', status: 'ready', glossary: 5 }, { id: 'm1', filename: 'a', status: 'ready', error_message: null, glossary: null }],
    ['a glossary with other values', { id: 2, filename: 'a', status: 'ready', glossary: ['x', 3, null, 'y'] }, { id: 2, filename: 'a', status: 'ready', error_message: null, glossary: ['x', 'y'] }],
    ['a name, status and reason of other types', { id: 3, filename: { html: '<b>' }, status: 7, error_message: ['no'] }, { id: 3, filename: '', status: '', error_message: null, glossary: null }],
  ])('keeps what the views can use of %s', (_, raw, record) => {
    expect(materialRecord(raw)).toEqual(record);
  });

  it.each([[null], ['1'], [{ filename: 'no id' }], [{ id: { x: 1 } }], [[1]]])('drops %j', (raw) => {
    expect(materialRecord(raw)).toBeNull();
  });
});
