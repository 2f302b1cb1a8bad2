import { availableParallelism } from 'node:os';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

export default defineConfig({
  root: fileURLToPath(new URL('..', import.meta.url)),
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.test.ts'],
    globalSetup: ['e2e/global-setup.ts'],
    // The set-up may build both exports first.
    hookTimeout: 120_000,
    // A loaded machine takes 6 to 10 s to open and hydrate a page (measured at four runnable
    // processes per core), and a test may open several: two browsers and a live share took more
    // than 30 s there.
    testTimeout: 120_000,
    // A loaded machine may take seconds to hydrate a page and run its redirect.
    expect: { poll: { timeout: 15_000, interval: 100 } },
    // Each file runs its own Chromium, and stand-ins beside it: one per core less one, the
    // default, starved them on a busy machine. A 2-core machine runs one either way.
    maxWorkers: Math.max(1, Math.floor(availableParallelism() / 2)),
  },
});
