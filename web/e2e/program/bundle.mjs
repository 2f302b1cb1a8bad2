#!/usr/bin/env node
// Bundles the page modules that e2e/program/audio-path.ts exposes into one classic script, for
// a test to evaluate in the real program's page.  usage: node e2e/program/bundle.mjs OUT_FILE
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

const web = fileURLToPath(new URL('../..', import.meta.url));
const [out] = process.argv.slice(2);
if (!out) throw new Error('usage: bundle.mjs OUT_FILE');

const result = await build({
  configFile: false,
  root: web,
  logLevel: 'warn',
  publicDir: false,
  resolve: { alias: { '@': web } },
  build: {
    write: false,
    minify: false,
    lib: { entry: fileURLToPath(new URL('audio-path.ts', import.meta.url)), formats: ['iife'], name: 'vemoraAudioPath' },
  },
});
const [output] = (Array.isArray(result) ? result[0] : result).output;
writeFileSync(out, output.code);
