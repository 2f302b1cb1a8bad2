import tsParser from '@typescript-eslint/parser';
import reactHooks from 'eslint-plugin-react-hooks';
import { layerImports } from './scripts/eslint-layer-imports.mjs';

// Layering, as README gives it: app/ (the routes) uses components/, which use lib/; only tests
// import e2e/. Each folder and the folders it may not import; a path counts by the folder it
// resolves to, whether it is written with "@/" or relative, imported statically or dynamically.
const importsRefused = {
  lib: ['components', 'app'],
  components: ['app'],
};
const why = {
  app: 'app/ holds the routes, above components/ and lib/: move the shared part into components/ or lib/.',
  components: 'lib/ is below components/: move the shared part into lib/ instead.',
  e2e: 'e2e/ is test code: only tests (*.test.ts(x), the e2e routes *.e2e.tsx, e2e/ itself) may import it.',
};
const tests = ['**/*.test.{ts,tsx}', '**/*.e2e.tsx'];
const refuse = (folders) => ({
  'layers/imports': ['error', { root: import.meta.dirname, refused: Object.fromEntries(folders.map((folder) => [folder, why[folder]])) }],
});
const sources = '**/*.{ts,tsx,js,mjs}';
const silent = 'A swallowed error: handle it, or call ignoreError(reason, error) from @/lib/errors/ignore-error to say why ignoring is right.';

export default [
  {
    // Build output, and the audio worklets in public/: plain JavaScript served as is, outside the
    // TypeScript build and without React.
    ignores: ['out/', '.next/', 'e2e/.export/', 'public/', 'next-env.d.ts'],
  },
  { files: [sources], plugins: { layers: { rules: { imports: layerImports } } } },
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
  { files: [sources], ignores: [...tests, 'e2e/**'], rules: refuse(['e2e']) },
  {
    // No silent catch in page code: a failure is handled, or let go through ignoreError with the
    // reason why that is right (lib/errors/ignore-error.ts).
    files: ['{app,components,lib}/' + sources],
    ignores: tests,
    rules: {
      'no-empty': 'error',
      'no-restricted-syntax': ['error',
        { selector: 'CatchClause > BlockStatement[body.length=0]', message: silent },
        { selector: "CallExpression[callee.property.name='catch'] > :function.arguments[body.type='BlockStatement'][body.body.length=0]", message: silent },
      ],
    },
  },
  ...Object.entries(importsRefused).flatMap(([folder, refused]) => [
    { files: [`${folder}/${sources}`], rules: refuse([...refused, 'e2e']) },
    { files: tests.map((test) => `${folder}/${test}`), rules: refuse(refused) },
  ]),
];
