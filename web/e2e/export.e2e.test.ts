import { readdirSync, readFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { exportDir, serveExport, type RunningServer } from './harness';

const ROUTES = ['index', 'r', 'login', 'pending-approval', 'admin', 'share', 'download', 'create-account',
  'forgot-password', 'google-login'];

const MEDIA = [
  'favicon.ico',
  'fonts/GmarketSansTTFBold.ttf', 'fonts/GmarketSansTTFMedium.ttf', 'fonts/GmarketSansTTFLight.ttf',
  'fonts/PretendardVariable.woff2',
  'icons/bar-chart-2.svg', 'icons/check.svg', 'icons/chevron_down.svg', 'icons/down_button.svg', 'icons/edit.svg',
  'icons/globe.svg', 'icons/google_icon.svg', 'icons/start_new_flow.svg', 'icons/vemora-logo-v3.png',
  'icons/orvel_logo.png', 'icons/orvel_text_logo.svg', 'icons/orvel_alert.svg', 'icons/orvel_copy.svg',
  'images/first-screen.png', 'images/first-screen.svg', 'images/for_online_meetings.png',
  'images/for_watching_recorded.png', 'images/user-profile-default.png',
  'voices/interpreter-female.mp3', 'voices/interpreter-male.mp3',
];

function filesUnder(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((e) => e.isFile())
    .map((e) => relative(dir, join(e.parentPath, e.name)));
}

describe('the shipped export', () => {
  const dir = exportDir('shipped');
  const files = () => filesUnder(dir);

  it('holds the route pages and payloads of the desktop shell, and no others', () => {
    const topLevel = files().filter((f) => !f.includes('/') && /\.(html|txt)$/.test(f)).sort();
    const expected = [...ROUTES.flatMap((r) => [`${r}.html`, `${r}.txt`]), '404.html'].sort();
    expect(topLevel).toEqual(expected);
  });

  it('holds every media file of the interface', () => {
    expect(files()).toEqual(expect.arrayContaining(MEDIA));
  });

  it('holds the fonts a second time under hashed names, for the layout', () => {
    const media = files().filter((f) => f.startsWith('_next/static/media/'));
    expect(media.filter((f) => f.endsWith('.ttf'))).toHaveLength(3);
    expect(media.filter((f) => f.endsWith('.woff2'))).toHaveLength(1);
  });
});

describe('serving it as the host does', () => {
  let site: RunningServer;
  const dir = exportDir('shipped');
  beforeAll(async () => {
    site = await serveExport('shipped');
  });
  afterAll(() => site?.close());

  const get = async (path: string) => {
    const res = await fetch(site.url + path);
    return { type: res.headers.get('content-type'), body: Buffer.from(await res.arrayBuffer()) };
  };

  it.each([
    ['/', 'index.html', 'text/html'],
    ['/index.html', 'index.html', 'text/html'],
    ['/login', 'login.html', 'text/html'],
    ['/login.txt?x=1', 'login.txt', 'text/plain'],
    ['/index.txt?_rsc=abc', 'index.txt', 'text/plain'],
    ['/no/such/page', 'index.html', 'text/html'],
    ['/landing', 'index.html', 'text/html'],
    ['/404.html', '404.html', 'text/html'],
    ['/fonts/PretendardVariable.woff2', 'fonts/PretendardVariable.woff2', 'application/font-woff'],
    ['/fonts/GmarketSansTTFBold.ttf', 'fonts/GmarketSansTTFBold.ttf', 'application/font-sfnt'],
    ['/icons/check.svg', 'icons/check.svg', 'image/svg+xml'],
    ['/images/first-screen.png', 'images/first-screen.png', 'image/png'],
    ['/voices/interpreter-male.mp3', 'voices/interpreter-male.mp3', 'audio/mpeg'],
    ['/favicon.ico', 'favicon.ico', 'image/vnd.microsoft.icon'],
    ['/..%2fpackage.json', 'index.html', 'text/html'],
  ])('%s gives %s as %s', async (path, file, type) => {
    const answer = await get(path);
    expect(answer.type).toBe(type);
    expect(answer.body.equals(readFileSync(join(dir, file)))).toBe(true);
  });
});
