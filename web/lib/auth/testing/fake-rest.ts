// A scripted stand-in for `fetch` in unit tests: per path, a queue of answers taken in order
// (the last one repeats), each a status with a JSON body (or a raw text, such as the HTML page
// of a proxy), a network failure, or an answer held until the test releases it. Every request is
// recorded.
import { vi } from 'vitest';

export type FakeAnswer =
  | { status: number; body?: unknown }
  | { status: number; raw: string; contentType?: string }
  | { fail: string }
  | { hold: true; status: number; body?: unknown };

export interface SeenRequest {
  url: string;
  path: string;
  method: string;
  headers: Record<string, string>;
  body: string | null;
}

export function installFakeRest(script: Record<string, FakeAnswer[]>) {
  const seen: SeenRequest[] = [];
  const held: Array<() => void> = [];
  const used = new Map<string, number>();

  const fetchMock = vi.fn(async (input: RequestInfo | URL, init: RequestInit = {}) => {
    const url = String(input);
    const u = new URL(url);
    const path = u.pathname + u.search;
    const headers: Record<string, string> = {};
    new Headers(init.headers).forEach((value, name) => {
      headers[name] = value;
    });
    seen.push({ url, path, method: (init.method ?? 'GET').toUpperCase(), headers, body: (init.body as string) ?? null });
    const queue = script[path] ?? script[u.pathname];
    if (!queue) return new Response(JSON.stringify({ message: 'not scripted' }), { status: 404 });
    const index = used.get(path) ?? 0;
    used.set(path, index + 1);
    const answer = queue[Math.min(index, queue.length - 1)];
    if ('fail' in answer) throw new TypeError(answer.fail);
    const respond = () =>
      'raw' in answer
        ? new Response(answer.raw, { status: answer.status, headers: { 'Content-Type': answer.contentType ?? 'text/html' } })
        : new Response(answer.body === undefined ? null : JSON.stringify(answer.body), {
          status: answer.status,
          headers: { 'Content-Type': 'application/json' },
        });
    if ('hold' in answer) {
      return new Promise<Response>((resolve, reject) => {
        init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        held.push(() => resolve(respond()));
      });
    }
    return respond();
  });
  vi.stubGlobal('fetch', fetchMock);

  return {
    seen,
    to: (path: string) => seen.filter((r) => r.path === path),
    releaseAll() {
      for (const release of held.splice(0)) release();
    },
  };
}
