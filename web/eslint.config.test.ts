// @vitest-environment node
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

// A planted import in a file of each folder, and the rule's verdict on it.
const cases: [file: string, from: string, refused: boolean][] = [
  ['lib/session/planted.ts', '@/app/page', true],
  ['lib/session/planted.ts', '../../app/page', true],
  ['lib/session/planted.ts', '@/components/auth', true],
  ['lib/session/planted.ts', './../../components/auth', true],
  ['lib/session/planted.ts', '../../lib/../components/auth', true],
  ['lib/session/planted.ts', './../../lib/auth', false],
  ['lib/session/planted.ts', '@/e2e/standins/allowed-commands', true],
  ['lib/session/planted.test.ts', '@/e2e/standins/allowed-commands', false],
  ['lib/session/planted.test.ts', '@/app/page', true],
  ['components/auth/planted.tsx', '@/app/page', true],
  ['components/auth/planted.tsx', '../../e2e/standins/allowed-commands', true],
  ['components/auth/planted.test.tsx', '@/e2e/standins/allowed-commands', false],
  ['components/auth/planted.tsx', '@/lib/auth', false],
  ['app/planted/page.tsx', '@/e2e/standins/allowed-commands', true],
  ['app/planted/page.tsx', '@/components/auth', false],
  ['app/e2e/planted/page.e2e.tsx', '@/e2e/standins/allowed-commands', false],
  ['scripts/planted.mjs', '../e2e/standins/allowed-commands.ts', true],
  ['e2e/planted.ts', '@/lib/auth', false],
];

// Other ways of writing an import, planted in lib/, where components/ is refused.
const written: [code: string, refused: boolean][] = [
  ["export const y = import('@/components/auth');", true],
  ["export const y = import('./../../components/auth');", true],
  ["const name = 'auth';\nexport const y = import(`@/components/${name}`);", true],
  ["export * from '@/components/auth';", true],
  ["export type Y = typeof import('@/components/auth');", true],
  ["export const y = require('../../components/auth');", true],
  ["export const y = import('@/lib/auth');", false],
];

describe('the import layers of eslint.config.mjs', () => {
  const eslint = new ESLint({ cwd: import.meta.dirname });
  const refusals = async (code: string, file: string) => {
    const [result] = await eslint.lintText(code, { filePath: file });
    expect(result.messages.filter((m) => m.fatal)).toEqual([]);
    return result.messages.filter((m) => m.ruleId === 'layers/imports');
  };
  it.each(cases)('%s importing %s is refused: %s', async (file, from, refused) => {
    const found = await refusals(`import { x } from '${from}';\nexport const y = x;\n`, file);
    expect(found.length > 0).toBe(refused);
  });
  it.each(written)('lib/ writing %s is refused: %s', async (code, refused) => {
    const found = await refusals(`${code}\n`, 'lib/session/planted.ts');
    expect(found.length > 0).toBe(refused);
  });
});
