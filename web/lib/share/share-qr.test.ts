// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { shareQrDataUrl } from './share-qr';

const folder = mkdtempSync(join(tmpdir(), 'share-qr-'));
afterAll(() => rmSync(folder, { recursive: true, force: true }));

function pngOf(dataUrl: string): Buffer {
  const prefix = 'data:image/png;base64,';
  expect(dataUrl.startsWith(prefix)).toBe(true);
  return Buffer.from(dataUrl.slice(prefix.length), 'base64');
}

describe('the QR code of a share link', () => {
  it.each([
    'https://vemora.app/share?code=AB12',
    'http://127.0.0.1:47304/share?code=a%2Fb%3Fc%23d%26pw%3D1',
    `https://vemora.app/share?code=${'X'.repeat(120)}`,
  ])('is a 200-pixel PNG that a real decoder reads back as %s', async (link) => {
    const png = pngOf(await shareQrDataUrl(link));
    // IHDR: width and height, big-endian, after the signature and the chunk header.
    expect([png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual([200, 200]);
    const file = join(folder, `${Math.random().toString(36).slice(2)}.png`);
    writeFileSync(file, png);
    const decoded = execFileSync('zbarimg', ['--quiet', '--raw', '-Sdisable', '-Sqrcode.enable', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    expect(decoded.replace(/\n$/, '')).toBe(link);
  });
});
