import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  esbuild: { jsx: 'automatic' },
  resolve: { alias: { '@': fileURLToPath(new URL('.', import.meta.url)) } },
  test: {
    environment: 'jsdom',
    include: ['{app,components,lib}/**/*.test.{ts,tsx}', 'eslint.config.test.ts'],
    restoreMocks: true,
    setupFiles: ['./vitest.setup.ts'],
    // Bounds for a hung test, not a speed check: the slowest files take over 20 s on a 2-core
    // machine under load.
    testTimeout: 60_000,
    // One worker a core: the default leaves one core out, half of a 2-core machine.
    maxWorkers: availableParallelism(),
  },
});
