// The REST stand-in's support desk: what each of its two accounts may see and change, and the
// photos' road through the signed storage address.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startRestStandIn, type RestStandIn } from './index';
import { SUPPORT_ADMIN_TOKEN } from './rest-support';

let rest: RestStandIn;
beforeAll(async () => {
  rest = await startRestStandIn();
});
afterAll(() => rest?.close());
beforeEach(() => rest.reset());

const USER = 'Bearer user-token';
const ADMIN = `Bearer ${SUPPORT_ADMIN_TOKEN}`;
const call = async (auth: string | null, method: string, path: string, body?: unknown) => {
  const r = await fetch(`${rest.url}${path}`, {
    method,
    headers: { ...(auth ? { Authorization: auth } : {}), 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  return { status: r.status, body: (await r.json().catch(() => null)) as { data?: any } | null };
};
const PNG = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex');

async function uploaded(auth: string, name: string, bytes = PNG) {
  const { body } = await call(auth, 'POST', '/api/support/upload-url', { filename: name });
  const put = await fetch(body!.data.signedUrl, { method: 'PUT', headers: { 'content-type': 'image/png' }, body: bytes });
  expect(put.status).toBe(200);
  return body!.data.path as string;
}
async function filed(auth: string, title: string, imagePaths: string[] = []) {
  expect((await call(auth, 'POST', '/api/support', { title, body: 'details', category: 'bug', imagePaths, lang: 'en' })).status).toBe(201);
  return (await call(auth, 'GET', '/api/support')).body!.data.find((q: { title: string }) => q.title === title).id as string;
}

describe('the support desk of the REST stand-in', () => {
  it('keeps each photo\'s bytes, serves them back, and takes only the account\'s own uploads', async () => {
    const path = await uploaded(USER, 'shot one.png');
    const id = await filed(USER, 'With a photo', [path]);
    const detail = (await call(USER, 'GET', `/api/support/${id}`)).body!.data;
    const served = await fetch(detail.images[0].url);
    expect([served.headers.get('content-type'), Buffer.from(await served.arrayBuffer()).equals(PNG)]).toEqual(['image/png', true]);
    const adminPhoto = await uploaded(ADMIN, 'other.png');
    const refused = await call(USER, 'POST', '/api/support', { title: 't', body: 'b', category: 'bug', imagePaths: [adminPhoto], lang: 'en' });
    expect(refused.status).toBe(400);
    // A second PUT to a used address, or one without its token, is refused.
    const { body } = await call(USER, 'POST', '/api/support/upload-url', { filename: 'x.png' });
    expect((await fetch(body!.data.signedUrl.replace(/\?token=.*/, ''), { method: 'PUT', body: PNG })).status).toBe(403);
  });

  it('shows the user its own inquiries only and the administrator all, with their rights', async () => {
    const mine = await filed(USER, 'Mine');
    await call(null, 'POST', '/__control/support', { user: { email: 'other@example.test', nickname: 'O' } });
    const others = await filed(USER, 'Theirs');
    await call(null, 'POST', '/__control/support', { user: { email: 'tester@example.test', nickname: 'Tester' } });
    expect((await call(USER, 'GET', '/api/support')).body!.data.map((q: { title: string }) => q.title)).toEqual(['Mine']);
    expect((await call(ADMIN, 'GET', '/api/support')).body!.data.map((q: { title: string }) => q.title)).toEqual(['Theirs', 'Mine']);
    const cases: Array<[string, string | null, string, string, unknown, number]> = [
      ['no bearer', null, 'GET', '/api/support', undefined, 401],
      ['another user\'s inquiry', USER, 'GET', `/api/support/${others}`, undefined, 404],
      ['the user closing', USER, 'PATCH', `/api/support/${mine}`, { status: 'closed' }, 403],
      ['the administrator editing', ADMIN, 'PATCH', `/api/support/${mine}`, { title: 'x', body: 'y', category: 'bug' }, 403],
      ['a title over 200 characters', USER, 'PATCH', `/api/support/${mine}`, { title: 'a'.repeat(201), body: 'y', category: 'bug' }, 400],
      ['the administrator closing', ADMIN, 'PATCH', `/api/support/${mine}`, { status: 'closed' }, 200],
    ];
    const got = [];
    for (const [, auth, method, path, body] of cases) got.push((await call(auth, method, path, body)).status);
    expect(got).toEqual(cases.map((c) => c[5]));
  });

  it('a staff reply makes the inquiry unread for its author until the author reads it, and ends editing', async () => {
    const id = await filed(USER, 'Question');
    const count = async () => (await call(USER, 'GET', '/api/support/unread-count')).body!.data.count;
    expect(await count()).toBe(0);
    expect((await call(ADMIN, 'POST', `/api/support/${id}/comments`, { body: 'Answer', imagePaths: [] })).status).toBe(201);
    expect(await count()).toBe(1);
    expect((await call(ADMIN, 'GET', `/api/support/${id}`)).body!.data.user_unread).toBe(true);
    expect(await count()).toBe(1);
    const read = (await call(USER, 'GET', `/api/support/${id}`)).body!.data;
    expect([read.status, read.comments.map((c: { is_admin_reply: boolean }) => c.is_admin_reply), await count()]).toEqual(['answered', [true], 0]);
    expect((await call(USER, 'PATCH', `/api/support/${id}`, { title: 'x', body: 'y', category: 'bug' })).status).toBe(403);
    const staff = read.comments[0].id;
    expect((await call(USER, 'DELETE', `/api/support/${id}/comments/${staff}`)).status).toBe(403);
    expect((await call(ADMIN, 'DELETE', `/api/support/${id}/comments/${staff}`)).status).toBe(200);
  });
});
