// The stand-in servers' addresses as program.env gives them to the stand-in build of the program.
import { readFileSync } from 'node:fs';

export function settings(file: string): Record<string, string> {
  const entries = readFileSync(file, 'utf8')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => [line.slice(0, line.indexOf('=')), line.slice(line.indexOf('=') + 1)]);
  return Object.fromEntries(entries);
}

export function portOf(url: string): number {
  const u = new URL(url);
  if (u.hostname !== '127.0.0.1') throw new Error(`a stand-in listens on 127.0.0.1 only, not ${url}`);
  return Number(u.port);
}
