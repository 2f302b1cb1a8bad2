import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: fileURLToPath(new URL('..', import.meta.url)),
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.test.ts'],
    globalSetup: ['e2e/global-setup.ts'],
    // The set-up may build both exports first.
    hookTimeout: 60_000,
    testTimeout: 30_000,
    // A loaded machine may take seconds to hydrate a page and run its redirect.
    expect: { poll: { timeout: 15_000, interval: 100 } },
  },
});
