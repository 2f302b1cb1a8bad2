import tsParser from '@typescript-eslint/parser';
import reactHooks from 'eslint-plugin-react-hooks';

// Layering: lib/ is below components/, components/ is below the routes in app/, and the e2e
// stand-ins are test code. A relative path counts by the folder it climbs to, which is enough
// because no folder of those names exists inside lib/ or components/.
const intoComponents = {
  regex: '^(@/|(\\.\\./)+)components(/|$)',
  message: 'lib/ is below components/: move the shared part into lib/ instead.',
};
const intoE2e = {
  regex: '^(@/|(\\.\\./)+)e2e(/|$)',
  message: 'The e2e stand-ins are test code: only *.test.ts(x) files in lib/ may import them.',
};
const intoApp = {
  regex: '^(@/|(\\.\\./)+)app(/|$)',
  message: 'components/ is below the routes in app/: move the shared part into components/ or lib/.',
};

export default [
  {
    // Build output, and the audio worklets in public/: plain JavaScript served as is, outside the
    // TypeScript build and without React.
    ignores: ['out/', '.next/', 'e2e/.export/', 'public/', 'next-env.d.ts'],
  },
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: {
      parser: tsParser,
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
    },
  },
  {
    files: ['lib/**/*.{ts,tsx}'],
    rules: { 'no-restricted-imports': ['error', { patterns: [intoComponents, intoE2e] }] },
  },
  {
    files: ['lib/**/*.test.{ts,tsx}'],
    rules: { 'no-restricted-imports': ['error', { patterns: [intoComponents] }] },
  },
  {
    files: ['components/**/*.{ts,tsx}'],
    rules: { 'no-restricted-imports': ['error', { patterns: [intoApp] }] },
  },
];
