// @vitest-environment node
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

// A planted import in a file of each folder, and the rule's verdict on it.
const cases: [file: string, from: string, refused: boolean][] = [
  ['lib/session/planted.ts', '@/app/page', true],
  ['lib/session/planted.ts', '../../app/page', true],
  ['lib/session/planted.ts', '@/components/auth', true],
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

describe('the import layers of eslint.config.mjs', () => {
  const eslint = new ESLint({ cwd: import.meta.dirname });
  it.each(cases)('%s importing %s is refused: %s', async (file, from, refused) => {
    const [result] = await eslint.lintText(`import { x } from '${from}';\nexport const y = x;\n`, { filePath: file });
    const restricted = result.messages.filter((m) => m.ruleId === 'no-restricted-imports');
    expect(restricted.length > 0).toBe(refused);
  });
});
