import { afterEach, expect, it } from 'vitest';
import { allowedCommands } from '@/e2e/standins/allowed-commands';
import { installFakeHost, type FakeHost } from './testing/fake-host';
import { HostWindow } from './window';

// Operations the host refuses on purpose; the page expects and ignores the refusal.
const REFUSED_BY_DESIGN = new Set(['plugin:window|show']);

let fake: FakeHost | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
});

it('every window operation the page sends is one the host admits', async () => {
  fake = installFakeHost();
  const w = new HostWindow() as unknown as Record<string, (...args: unknown[]) => Promise<unknown>>;
  const methods = Object.getOwnPropertyNames(HostWindow.prototype).filter((m) => m !== 'constructor' && m !== 'call');
  for (const method of methods) await w[method]({});
  const admitted = new Set(allowedCommands());
  const sent = fake.commands();
  expect(sent).toHaveLength(methods.length);
  expect(sent.filter((c) => !admitted.has(c) && !REFUSED_BY_DESIGN.has(c))).toEqual([]);
});
