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

// A planted swallowed error, and whether page code refuses it (tests may still let one go).
const silent: [file: string, code: string, refused: boolean][] = [
  ['lib/session/planted.ts', 'export const y = Promise.resolve().catch(() => {});', true],
  ['components/auth/planted.tsx', 'export const y = Promise.resolve().catch(function () {});', true],
  ['lib/session/planted.ts', "export function y() { try { JSON.parse('x'); } catch {} }", true],
  ['app/planted/page.tsx', "export function y() { try { JSON.parse('x'); } catch (error) { /* why */ } }", true],
  ['lib/session/planted.ts', "export const y = Promise.resolve().catch((error) => ignoreError('gone', error));", false],
  ['lib/session/planted.ts', "export function y() { try { JSON.parse('x'); } catch (error) { ignoreError('gone', error); } }", false],
  ['lib/session/planted.test.ts', 'export const y = Promise.resolve().catch(() => {});', false],
  ['e2e/planted.ts', "export function y() { try { JSON.parse('x'); } catch {} }", false],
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

describe('the silent catches of eslint.config.mjs', () => {
  const eslint = new ESLint({ cwd: import.meta.dirname });
  it.each(silent)('%s writing %s is refused: %s', async (file, code, refused) => {
    const [result] = await eslint.lintText(`declare function ignoreError(reason: string, error: unknown): void;\n${code}\n`, { filePath: file });
    expect(result.messages.filter((m) => m.fatal)).toEqual([]);
    const found = result.messages.filter((m) => m.ruleId === 'no-empty' || m.ruleId === 'no-restricted-syntax');
    expect(found.length > 0).toBe(refused);
  });
});
