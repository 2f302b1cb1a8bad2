import { beforeEach, describe, expect, it, vi } from 'vitest';
import { signedInSuite } from '@/lib/auth/testing/signed-in-suite';
import { installFakeRest, type FakeAnswer } from '@/lib/auth/testing/fake-rest';
import { buildGlossaryTerms } from './build-glossary-terms';

const MATERIALS = '/api/materials';
const AFFILIATION = '/api/public/affiliations/Seoul%20Univ%2FEng/glossary';
const terms = (prefix: string, from: number, to: number) => Array.from({ length: to - from }, (_, i) => `${prefix}${from + i}`);

signedInSuite();
beforeEach(() => localStorage.clear());

function materials(...list: Array<{ id: number | string; status: string; glossary?: unknown }>): FakeAnswer {
  return { status: 200, body: { data: list } };
}

describe('the glossary sent at Start', () => {
  it.each<[string, string | null, FakeAnswer, FakeAnswer, string[]]>([
    ['ready selected materials, then the affiliation terms, each term once', '[1,"2"]',
      materials({ id: 1, status: 'ready', glossary: ['cell', 'gene'] }, { id: 2, status: 'ready', glossary: ['gene', 'RNA'] }, { id: 3, status: 'ready', glossary: ['not selected'] }),
      { status: 200, body: { glossary: ['RNA', 'lab'] } }, ['cell', 'gene', 'RNA', 'lab']],
    ['materials still processing contribute nothing', '[1,2,3]',
      materials({ id: 1, status: 'extracting', glossary: ['x'] }, { id: 2, status: 'converting', glossary: ['y'] }, { id: 3, status: 'ready', glossary: ['z'] }),
      { status: 200, body: { glossary: [] } }, ['z']],
    ['800 material and 400 affiliation terms with 100 in common: the first 1000 of the 1100 distinct', '[5]',
      materials({ id: 5, status: 'ready', glossary: terms('m', 0, 800) }),
      { status: 200, body: { glossary: [...terms('m', 700, 800), ...terms('a', 0, 300)] } }, [...terms('m', 0, 800), ...terms('a', 0, 200)]],
    ['a refused material list leaves the affiliation terms', '[1]', { status: 500 }, { status: 200, body: { glossary: ['lab'] } }, ['lab']],
    ['a refused affiliation glossary leaves the material terms', '[1]', materials({ id: 1, status: 'ready', glossary: ['cell'] }), { status: 404 }, ['cell']],
    ['an affiliation answer without a glossary', '[]', materials(), { status: 200, body: {} }, []],
    ['terms that are not text are skipped', '[1]', materials({ id: 1, status: 'ready', glossary: ['a', 7, null, 'b'] }), { status: 200, body: { glossary: 'x' } }, ['a', 'b']],
    ['a stored selection that is not JSON gives no glossary at all', '[1,', materials({ id: 1, status: 'ready', glossary: ['cell'] }), { status: 200, body: { glossary: ['lab'] } }, []],
  ])('%s', async (_name, selected, materialsAnswer, affiliationAnswer, expected) => {
    if (selected !== null) localStorage.setItem('lc_selected_materials', selected);
    vi.spyOn(console, 'error').mockImplementation(() => {});
    installFakeRest({ [MATERIALS]: [materialsAnswer], [AFFILIATION]: [affiliationAnswer] });
    expect(await buildGlossaryTerms({ affiliation: 'Seoul Univ/Eng' })).toEqual(expected);
  });

  it('asks for materials only with a selection and for the affiliation glossary without a token', async () => {
    const rest = installFakeRest({ [AFFILIATION]: [{ status: 200, body: { glossary: ['lab'] } }] });
    expect(await buildGlossaryTerms({ affiliation: 'Seoul Univ/Eng' })).toEqual(['lab']);
    expect(rest.seen.map((r) => [r.method, r.path, r.headers.authorization])).toEqual([['GET', AFFILIATION, undefined]]);
  });

  it('without an affiliation only the materials are asked for, with the bearer token', async () => {
    localStorage.setItem('lc_selected_materials', '[1]');
    const rest = installFakeRest({ [MATERIALS]: [materials({ id: 1, status: 'ready', glossary: ['cell'] })] });
    expect(await buildGlossaryTerms({ affiliation: '' })).toEqual(['cell']);
    expect(rest.seen.map((r) => [r.path, r.headers.authorization])).toEqual([[MATERIALS, 'Bearer a1']]);
  });

  it('a material list that cannot be fetched is logged', async () => {
    localStorage.setItem('lc_selected_materials', '[1]');
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    installFakeRest({ [MATERIALS]: [{ fail: 'Failed to fetch' }] });
    expect(await buildGlossaryTerms(null)).toEqual([]);
    expect(errors.mock.calls.map((c) => c[0])).toEqual(['[Materials] Failed to fetch:']);
  });
});
