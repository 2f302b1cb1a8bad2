import { existsSync } from 'node:fs';
import { CHROMIUM } from './browser';
import { ensureExport } from './export';

export default function setup(): void {
  if (!existsSync(CHROMIUM)) throw new Error(`Chromium not found at ${CHROMIUM} (Debian package chromium)`);
  ensureExport('shipped');
  ensureExport('e2e');
}
