// The stand-ins of `scripts/start --local` on their own: the sign-in page's checks and redirect,
// the local user's token checks at the REST stand-in, the tokens kept across a restart, and where
// the speech detector finds stretches of speech.
import { chmodSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { WEB_DIR } from '../export';
import { startDesktopAuthStandIn, type DesktopAuthStandIn } from './desktop-auth-standin';
import { createLocalUser, type LocalUser } from './local-user';
import { startRestStandIn, type RestStandIn } from './rest-standin';
import { createSpeechDetector, LOCAL_SPEECH } from './speech-detector';

const user = createLocalUser({ role: 'user', is_approved: true, name: 'Local User' });
let page: DesktopAuthStandIn;
let rest: RestStandIn;
beforeAll(async () => {
  page = await startDesktopAuthStandIn(0, user.issue);
  rest = await startRestStandIn(0, [user.answer]);
});
afterAll(async () => {
  await page?.close();
  await rest?.close();
});

const NONCE = '0123456789abcdef';

describe('the local user guide', () => {
  it('is a page of the website stand-in that says the guide is on the product\'s website, and the local build opens it', async () => {
    const res = await fetch(`${page.url}/guide`);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toContain('text/html');
    expect(await res.text()).toContain('The user guide is on the product\'s website');
    const settings = readFileSync(join(WEB_DIR, 'e2e/standins/program.env'), 'utf8');
    expect(settings).toMatch(/^NEXT_PUBLIC_USER_GUIDE_URL=http:\/\/127\.0\.0\.1:47304\/guide$/m);
  });
});

describe('the local sign-in page', () => {
  it('sends the browser to the program\'s loopback callback with the nonce and a pair the REST stand-in accepts', async () => {
    const res = await fetch(`${page.url}/desktop-auth?port=40123&nonce=${NONCE}`, { redirect: 'manual' });
    expect(res.status).toBe(302);
    const target = new URL(res.headers.get('location') ?? '');
    expect(`${target.origin}${target.pathname}`).toBe('http://127.0.0.1:40123/callback');
    expect(target.searchParams.get('nonce')).toBe(NONCE);
    const access = target.searchParams.get('access') ?? '';
    const me = await fetch(`${rest.url}/api/auth`, { headers: { Authorization: `Bearer ${access}` } });
    expect(me.status).toBe(200);
    expect(await me.json()).toEqual({ data: user.profile });

    const renewed = await fetch(`${rest.url}/api/auth/refresh-token`, {
      method: 'POST',
      body: JSON.stringify({ refreshToken: target.searchParams.get('refresh') }),
    });
    const pair = ((await renewed.json()) as { data: { newAccessToken: string; newRefreshToken: string } }).data;
    expect((await fetch(`${rest.url}/api/auth`, { headers: { Authorization: `Bearer ${pair.newAccessToken}` } })).status).toBe(200);
    const again = await fetch(`${rest.url}/api/auth/refresh-token`, {
      method: 'POST',
      body: JSON.stringify({ refreshToken: target.searchParams.get('refresh') }),
    });
    expect(again.status).toBe(401);
  });

  it.each([
    ['no query', ''],
    ['port 0', `port=0&nonce=${NONCE}`],
    ['port above 65535', `port=65536&nonce=${NONCE}`],
    ['a port that is not a number', `port=80.1&nonce=${NONCE}`],
    ['a host in the port', `port=80@evil.test&nonce=${NONCE}`],
    ['a short nonce', 'port=40123&nonce=0123'],
    ['a nonce that is not hex', 'port=40123&nonce=0123456789abcdeg'],
    ['a nonce with more after it', `port=40123&nonce=${NONCE}%2F..%2F`],
  ])('refuses %s without sending the browser anywhere', async (_name, query) => {
    const res = await fetch(`${page.url}/desktop-auth?${query}`, { redirect: 'manual' });
    expect(res.status).toBe(400);
    expect(res.headers.get('location')).toBeNull();
  });

  it('answers the user only for a token it issued', async () => {
    for (const headers of [{}, { Authorization: 'Bearer local-access-forged' }, { Authorization: 'Basic x' }] as Record<string, string>[]) {
      expect((await fetch(`${rest.url}/api/auth`, { headers })).status).toBe(401);
    }
    for (const body of ['{"refreshToken":"local-refresh-forged"}', 'not json', 'null']) {
      expect((await fetch(`${rest.url}/api/auth/refresh-token`, { method: 'POST', body })).status).toBe(401);
    }
  });
});

describe('the local user\'s tokens across a restart of the stand-ins', () => {
  const profile = { role: 'user', is_approved: true, name: 'Local User' };
  const folders: string[] = [];
  afterAll(() => folders.forEach((f) => rmSync(f, { recursive: true, force: true })));
  const tokenFile = () => {
    const top = mkdtempSync(join(tmpdir(), 'vemora-local-user-'));
    folders.push(top);
    return join(top, 'state', 'tokens.json');
  };
  const userLoad = (user: LocalUser, access: string) =>
    user.answer({ method: 'GET', url: '/api/auth', headers: { authorization: `Bearer ${access}` }, body: '' })?.status;
  const renew = (user: LocalUser, refresh: string) => {
    const answer = user.answer({ method: 'POST', url: '/api/auth/refresh-token', headers: {}, body: JSON.stringify({ refreshToken: refresh }) });
    const data = (answer?.body as { data?: { newAccessToken: string; newRefreshToken: string } }).data;
    return { status: answer?.status, pair: data && { access: data.newAccessToken, refresh: data.newRefreshToken } };
  };

  it('a restarted stand-in accepts the pair the program kept, and the renewed one after the next restart', () => {
    const file = tokenFile();
    const pair = createLocalUser(profile, { tokenFile: file }).issue();
    const restarted = createLocalUser(profile, { tokenFile: file });
    expect(userLoad(restarted, pair.access)).toBe(200);
    const renewed = renew(restarted, pair.refresh);
    expect(renewed.status).toBe(200);
    const again = createLocalUser(profile, { tokenFile: file });
    expect([userLoad(again, renewed.pair!.access), renew(again, pair.refresh).status]).toEqual([200, 401]);
    // Only the user can read them.
    expect([statSync(file).mode & 0o777, statSync(dirname(file)).mode & 0o777]).toEqual([0o600, 0o700]);
  });

  it.each<[string, (file: string) => void]>([
    ['a file others may read', (file) => chmodSync(file, 0o644)],
    ['a link in place of the file', (file) => {
      const elsewhere = `${file}.elsewhere`;
      writeFileSync(elsewhere, readFileSync(file), { mode: 0o600 });
      rmSync(file);
      symlinkSync(elsewhere, file);
    }],
    ['a file that is not JSON', (file) => writeFileSync(file, '{"access": [', { mode: 0o600 })],
    ['tokens of another shape', (file) => writeFileSync(file, JSON.stringify({ access: [{}], refresh: 'x' }), { mode: 0o600 })],
  ])('%s is not trusted, and the sign-in still works', (_name, spoil) => {
    const file = tokenFile();
    const pair = createLocalUser(profile, { tokenFile: file }).issue();
    spoil(file);
    const restarted = createLocalUser(profile, { tokenFile: file });
    expect(userLoad(restarted, pair.access)).toBe(401);
    expect(userLoad(restarted, restarted.issue().access)).toBe(200);
  });
});

describe('the speech detector', () => {
  const RATE = 48000;
  const frame = (level: number) => Int16Array.from({ length: RATE / 100 }, (_, i) => Math.round(level * 32767 * Math.sin(i / 5)));
  /** Runs [level, milliseconds] pieces through a detector; answers each stretch as [end ms, duration ms]. */
  const stretches = (pieces: Array<[number, number]>) => {
    const detector = createSpeechDetector(LOCAL_SPEECH);
    const found: Array<[number, number]> = [];
    let now = 0;
    for (const [level, ms] of pieces) {
      for (let t = 0; t < ms; t += 10) {
        now += 10;
        const stretch = detector.push(frame(level), RATE);
        if (stretch) found.push([now, Math.round(stretch.durationMs)]);
      }
    }
    return found;
  };

  it.each<[string, Array<[number, number]>, Array<[number, number]>]>([
    ['silence', [[0, 3000]], []],
    ['sound below the threshold', [[0.01, 3000]], []],
    ['one stretch ends after the pause', [[0, 200], [0.3, 1000], [0, 1000]], [[1700, 1000]]],
    ['a short gap does not split it', [[0.3, 600], [0, 300], [0.3, 600], [0, 600]], [[2000, 1500]]],
    ['a click is dropped', [[0.3, 50], [0, 1000]], []],
    ['steady sound is split at the longest stretch', [[0.3, 17000]], [[8000, 8000], [16000, 8000]]],
    ['two stretches are counted apart', [[0.3, 500], [0, 600], [0.3, 500], [0, 600]], [[1000, 500], [2100, 500]]],
  ])('%s', (_name, pieces, expected) => {
    expect(stretches(pieces)).toEqual(expected);
  });
});
