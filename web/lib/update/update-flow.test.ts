import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost, type FakeReply } from '@/lib/host/testing/fake-host';
import {
  checkAndInstallUpdate, checkForUpdateOnStart, getAppVersion, installPendingUpdate,
  type PendingUpdate, type UpdateReport,
} from './update-flow';

const UPDATE = {
  rid: 7, currentVersion: '0.7.0', version: '0.8.0', date: '2026-12-01T09:00:00Z', body: 'Faster captions',
  rawJson: { version: '0.8.0' },
};
const FOUND: PendingUpdate = {
  rid: 7, version: '0.8.0', notes: 'Faster captions', date: '2026-12-01T09:00:00Z', currentVersion: '0.7.0', rawJson: { version: '0.8.0' },
};

let fake: FakeHost | undefined;
afterEach(() => {
  fake?.uninstall();
  fake = undefined;
  vi.restoreAllMocks();
});

/** A host whose download sends `events` on the page's channel, then answers `result`. */
function host(check: FakeReply, events: unknown[] = [], result: FakeReply = { value: null }, restart: FakeReply = { value: null }) {
  fake = installFakeHost({
    'plugin:app|version': { value: '0.7.0' },
    'plugin:updater|check': check,
    'plugin:updater|download_and_install': (args) => {
      const { onEvent } = args as { onEvent: string };
      for (const event of events) fake!.emit(onEvent, event);
      if (typeof result === 'function') return result(args);
      if ('error' in result) throw result.error;
      return result.value;
    },
    'plugin:process|restart': restart,
  });
  return fake;
}

function recorder() {
  const reports: UpdateReport[] = [];
  return { reports, onStatus: (r: UpdateReport) => reports.push(r) };
}

describe('version and start-up check', () => {
  it('the version comes from the host, and is null when it cannot be had', async () => {
    expect(await getAppVersion()).toBeNull();
    host({ value: null });
    expect(await getAppVersion()).toBe('0.7.0');
    fake!.uninstall();
    fake = installFakeHost({ 'plugin:app|version': { error: 'no' } });
    expect(await getAppVersion()).toBeNull();
  });

  it('answers the found update; no update or a failure answers null', async () => {
    host({ value: UPDATE });
    expect(await checkForUpdateOnStart()).toEqual(FOUND);
    fake!.uninstall();
    host({ value: null });
    expect(await checkForUpdateOnStart()).toBeNull();
    fake!.uninstall();
    host({ error: 'the update feed answered HTTP 500' });
    expect(await checkForUpdateOnStart()).toBeNull();
  });

  it('a feed without an update logs nothing', async () => {
    const logs = [vi.spyOn(console, 'log'), vi.spyOn(console, 'error'), vi.spyOn(console, 'warn')];
    host({ value: null });
    const { reports, onStatus } = recorder();
    expect(await checkForUpdateOnStart()).toBeNull();
    expect(await checkAndInstallUpdate(onStatus)).toBe('up-to-date');
    expect(reports).toEqual([{ kind: 'checking' }, { kind: 'up-to-date' }]);
    for (const log of logs) expect(log).not.toHaveBeenCalled();
  });
});

describe('installing', () => {
  it('turns the download events into reports, then restarts', async () => {
    host({ value: UPDATE }, [
      { event: 'Started', data: { contentLength: 10 * 1024 * 1024 } },
      { event: 'Progress', data: { chunkLength: 2.5 * 1024 * 1024 } },
      { event: 'Progress', data: { chunkLength: 1024 } },
      { event: 'Finished' },
    ]);
    const found = await checkForUpdateOnStart();
    const { reports, onStatus } = recorder();
    expect(await installPendingUpdate(found, onStatus)).toBe('installed');
    expect(reports).toEqual([
      { kind: 'available', version: '0.8.0', notes: 'Faster captions' },
      { kind: 'downloading', downloaded: 0, total: 10485760 },
      { kind: 'downloading', downloaded: 2621440, total: 10485760 },
      { kind: 'downloading', downloaded: 2622464, total: 10485760 },
      { kind: 'installing' },
    ]);
    expect(fake!.commands()).toEqual(['plugin:updater|check', 'plugin:updater|download_and_install', 'plugin:process|restart']);
    expect(fake!.calls[1].args).toMatchObject({ rid: 7 });
    // The channel is released once the install answered.
    expect(fake!.listenerCount((fake!.calls[1].args as { onEvent: string }).onEvent)).toBe(0);
  });

  it('an unknown length reports no total', async () => {
    host({ value: UPDATE }, [{ event: 'Started', data: {} }, { event: 'Progress', data: { chunkLength: 5 } }]);
    const found = await checkForUpdateOnStart();
    const { reports, onStatus } = recorder();
    await installPendingUpdate(found, onStatus);
    expect(reports.slice(1, 3)).toEqual([
      { kind: 'downloading', downloaded: 0, total: null },
      { kind: 'downloading', downloaded: 5, total: null },
    ]);
  });

  it.each<[string, FakeReply, FakeReply, string]>([
    ['a refused signature', { error: 'the package does not match its signature' }, { value: null }, 'the package does not match its signature'],
    ['a failed restart', { value: null }, { error: 'restart refused' }, 'restart refused'],
    ['an error object', (() => { throw new Error('disk full'); }) as FakeReply, { value: null }, 'disk full'],
  ])('%s ends as an error with the host\'s message', async (_name, result, restart, message) => {
    host({ value: UPDATE }, [], result, restart);
    const found = await checkForUpdateOnStart();
    const { reports, onStatus } = recorder();
    expect(await installPendingUpdate(found, onStatus)).toBe('error');
    expect(reports.at(-1)).toEqual({ kind: 'error', message });
  });

  it('without a found update, nothing is asked', async () => {
    host({ value: UPDATE });
    const { reports, onStatus } = recorder();
    expect(await installPendingUpdate(null, onStatus)).toBe('error');
    expect(reports).toEqual([{ kind: 'error', message: 'no pending update' }]);
    expect(fake!.calls).toEqual([]);
  });

  it('check and install installs the found update', async () => {
    host({ value: UPDATE }, [{ event: 'Finished' }]);
    const { reports, onStatus } = recorder();
    expect(await checkAndInstallUpdate(onStatus)).toBe('installed');
    expect(reports).toEqual([
      { kind: 'checking' }, { kind: 'available', version: '0.8.0', notes: 'Faster captions' }, { kind: 'installing' },
    ]);
  });

  it('check and install reports a failed check', async () => {
    host({ error: 'the update feed answered HTTP 500' });
    const { reports, onStatus } = recorder();
    expect(await checkAndInstallUpdate(onStatus)).toBe('error');
    expect(reports).toEqual([{ kind: 'checking' }, { kind: 'error', message: 'the update feed answered HTTP 500' }]);
  });
});

describe('outside the desktop shell', () => {
  it('asks nobody: up to date, no pending update, no version', async () => {
    const { reports, onStatus } = recorder();
    expect(await checkAndInstallUpdate(onStatus)).toBe('up-to-date');
    expect(await installPendingUpdate(FOUND, onStatus)).toBe('error');
    expect(await checkForUpdateOnStart()).toBeNull();
    expect(reports).toEqual([{ kind: 'up-to-date' }, { kind: 'error', message: 'no pending update' }]);
  });
});
