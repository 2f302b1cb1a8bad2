// The stand-ins that the browser tests share: the REST stand-in on its own and from a page, the
// allowed-command table read from the host, and the fake host bridge inside a page.
import type { Browser } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, serveExport, type RunningServer } from '../harness';
import { allowedCommands, installFakeBridge, startRestStandIn, type RestStandIn } from './index';

let rest: RestStandIn;
beforeAll(async () => {
  rest = await startRestStandIn();
});
afterAll(() => rest?.close());

describe('REST stand-in', () => {
  it('answers a path from its script in order, the last reply repeating, and logs each call', async () => {
    rest.reset();
    rest.script('/api/x', [{ status: 503 }, { status: 200, body: { data: 1 }, headers: { 'X-Seen': 'yes' } }]);
    rest.script('/api/x', [{ status: 201 }], 'POST');
    const statuses = [];
    for (let i = 0; i < 3; i++) statuses.push((await fetch(`${rest.url}/api/x?n=${i}`)).status);
    const post = await fetch(`${rest.url}/api/x`, { method: 'POST', body: '{"a":1}' });
    expect(statuses).toEqual([503, 200, 200]);
    expect(post.status).toBe(201);
    const last = await fetch(`${rest.url}/api/x`);
    expect(last.headers.get('x-seen')).toBe('yes');
    expect(await last.json()).toEqual({ data: 1 });
    expect((await fetch(`${rest.url}/api/unscripted`)).status).toBe(404);
    expect(rest.callsTo('/api/x').map((r) => `${r.method} ${r.url}`)).toEqual([
      'GET /api/x?n=0', 'GET /api/x?n=1', 'GET /api/x?n=2', 'POST /api/x', 'GET /api/x',
    ]);
    expect(rest.callsTo('/api/x')[3].body).toBe('{"a":1}');
  });

  it('is scripted and read through its control endpoint, and holds a reply for its delay', async () => {
    await fetch(`${rest.url}/__control/reset`, { method: 'POST' });
    await fetch(`${rest.url}/__control/script`, {
      method: 'POST',
      body: JSON.stringify({ path: '/api/slow', replies: [{ status: 202, delayMs: 300 }] }),
    });
    let settled = false;
    const answer = fetch(`${rest.url}/api/slow`).then((r) => {
      settled = true;
      return r.status;
    });
    await new Promise((r) => setTimeout(r, 100));
    expect(settled).toBe(false);
    expect(await answer).toBe(202);
    const log = (await (await fetch(`${rest.url}/__control/requests`)).json()) as Array<{ url: string }>;
    expect(log.map((r) => r.url)).toEqual(['/api/slow']);
  });

  it('listens on the loopback interface only', () => {
    expect(new URL(rest.url).hostname).toBe('127.0.0.1');
  });
});

describe('REST stand-in account', () => {
  const call = async (method: string, path: string, body?: unknown) => {
    const r = await fetch(`${rest.url}${path}`, { method, body: body === undefined ? undefined : JSON.stringify(body) });
    return [r.status, r.status === 204 ? null : await r.json()];
  };

  it('charges minutes, numbers and renames documents and answers titles and glossaries until a script takes a path', async () => {
    rest.reset();
    await fetch(`${rest.url}/__control/account`, {
      method: 'POST',
      body: JSON.stringify({ minLeft: 2, totalCredits: 90, glossaries: { 'Seoul Univ/Eng': ['lab'] }, materials: [{ id: 1, status: 'ready', glossary: ['cell'] }] }),
    });
    expect(await call('GET', '/api/user/credit')).toEqual([200, { minLeft: 2, totalCredits: 90 }]);
    const charge = { docNum: '1', elapsedMinute: 1 };
    expect([await call('POST', '/api/user/credit/decrease', charge), await call('POST', '/api/user/credit/decrease', charge),
      await call('POST', '/api/user/credit/decrease', charge)]).toEqual([[200, { minLeft: 1 }], [200, { minLeft: 0 }], [200, { minLeft: 0 }]]);
    expect(await call('POST', '/api/log/doc', { docName: 'Untitled' })).toEqual([200, { data: { doc_num: 1 } }]);
    expect(await call('POST', '/api/log/doc', { docName: 'Second' })).toEqual([200, { data: { doc_num: 2 } }]);
    expect(await call('POST', '/api/log/doc', {})).toEqual([400, { message: 'docName is required' }]);
    expect(await call('POST', '/api/log/doc/log', { transcriptionTitle: 'Renamed', docNum: '1' })).toEqual([200, { status: 'success' }]);
    expect(await call('POST', '/api/log/doc/log', { transcriptionTitle: 'X', docNum: '9' })).toEqual([404, { message: 'no such document' }]);
    const [, list] = await call('GET', '/api/log/doc');
    expect((list as { data: Array<{ doc_num: number; doc_name: string }> }).data.map((d) => [d.doc_num, d.doc_name])).toEqual([[2, 'Second'], [1, 'Renamed']]);
    expect(await call('POST', '/api/main/generate-title', { text: 'a b', outputLang: 'English' })).toEqual([200, { data: { title: 'Generated title' } }]);
    expect(await call('GET', '/api/materials')).toEqual([200, { data: [{ id: 1, status: 'ready', glossary: ['cell'] }] }]);
    expect(await call('GET', '/api/public/affiliations/Seoul%20Univ%2FEng/glossary')).toEqual([200, { glossary: ['lab'] }]);
    expect(await call('GET', '/api/public/affiliations/Other/glossary')).toEqual([200, { glossary: [] }]);

    rest.script('/api/user/credit', [{ status: 503 }]);
    expect((await fetch(`${rest.url}/api/user/credit`)).status).toBe(503);
    const state = (await (await fetch(`${rest.url}/__control/account`)).json()) as { minLeft: number; documents: unknown[] };
    expect([state.minLeft, state.documents.length]).toEqual([0, 2]);
    await fetch(`${rest.url}/__control/reset`, { method: 'POST' });
    expect(await call('GET', '/api/user/credit')).toEqual([200, { minLeft: 600, totalCredits: 600 }]);
    expect(await call('GET', '/api/log/doc')).toEqual([200, { data: [] }]);
  });
});

describe('allowed-command table', () => {
  it('is the host\'s: the protected store admitted, showing a window refused', () => {
    const names = allowedCommands();
    expect(names).toEqual(expect.arrayContaining([
      'plugin:protected-store|read', 'plugin:protected-store|write', 'plugin:protected-store|remove',
      'plugin:window|set_size', 'plugin:event|listen', 'plugin:dialog|message',
    ]));
    expect(names).not.toContain('plugin:window|show');
    expect(names).not.toContain('plugin:dialog|confirm');
  });
});

describe('in a page', () => {
  let site: RunningServer;
  let browser: Browser;
  beforeAll(async () => {
    [site, browser] = await Promise.all([serveExport('e2e'), launchChromium()]);
  });
  afterAll(async () => {
    await browser?.close();
    await site?.close();
  });

  it('the REST stand-in answers a cross-origin preflight for a bearer request', async () => {
    rest.reset();
    rest.script('/api/cors', [{ status: 200, body: { ok: true } }]);
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(`${site.url}/e2e/auth-rest`);
      const body = await page.evaluate(async (url) => {
        const r = await fetch(url, { method: 'POST', headers: { Authorization: 'Bearer t', 'Content-Type': 'application/json' }, body: '{}' });
        return r.json();
      }, `${rest.url}/api/cors`);
      expect(body).toEqual({ ok: true });
      const [preflight, call] = rest.requests();
      expect(preflight).toMatchObject({ method: 'OPTIONS', preflight: true, url: '/api/cors' });
      expect(call).toMatchObject({ method: 'POST', preflight: false });
      expect(call.headers.authorization).toBe('Bearer t');
      expect(call.headers.origin).toBe(site.url);
    } finally {
      await context.close();
    }
  });

  it('the fake host bridge records calls, refuses like the host, keeps its store and emits events', async () => {
    const context = await browser.newContext();
    try {
      await installFakeBridge(context, {
        replies: { get_app_channel: { value: 'beta' }, open_external_url: { error: 'no browser' } },
        protectedStore: { cookie_refreshToken: 'r1' },
      });
      const page = await context.newPage();
      await page.goto(`${site.url}/e2e/auth-rest`);
      const outcome = await page.evaluate(async () => {
        const host = window.__VEMORA_HOST__!;
        const settle = (p: Promise<unknown>) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
        const seen: unknown[] = [];
        const unlisten = await host.listen('auth-callback', (e) => seen.push(e.payload));
        (window as unknown as { __e2eHostEmit: (n: string, p: unknown) => void }).__e2eHostEmit('auth-callback', { access: 'a', refresh: '' });
        await unlisten();
        return {
          channel: await settle(host.invoke('get_app_channel')),
          refused: await settle(host.invoke('plugin:window|show')),
          failed: await settle(host.invoke('open_external_url', { url: 'https://x.test' })),
          unscripted: await settle(host.invoke('set_window_geometry', { x: 0, y: 0, width: 1, height: 1 })),
          seeded: await settle(host.invoke('plugin:protected-store|read', { key: 'cookie_refreshToken' })),
          otherEntry: await settle(host.invoke('plugin:protected-store|write', { key: 'theme', value: 'x' })),
          written: await settle(host.invoke('plugin:protected-store|write', { key: 'cookie_accessToken', value: 'a1' })),
          seen,
        };
      });
      expect(outcome).toEqual({
        channel: { ok: 'beta' },
        refused: { error: 'Command plugin:window|show not allowed by ACL' },
        failed: { error: 'no browser' },
        unscripted: { ok: null },
        seeded: { ok: 'r1' },
        otherEntry: { error: 'protected store has no entry theme' },
        written: { ok: null },
        seen: [{ access: 'a', refresh: '' }],
      });
      await page.reload();
      const after = await page.evaluate(async () => ({
        stored: await window.__VEMORA_HOST__!.invoke('plugin:protected-store|read', { key: 'cookie_accessToken' }),
        calls: (window as unknown as { __e2eHostCalls: Array<{ command: string }> }).__e2eHostCalls.map((c) => c.command),
      }));
      // The store outlives the reload; the call log starts again with the new document.
      expect(after.stored).toBe('a1');
      expect(after.calls).toContain('plugin:protected-store|read');
      expect(after.calls).not.toContain('get_app_channel');
    } finally {
      await context.close();
    }
  });
});
