import { describe, expect, it } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import { installUpdateWithStatus, type UpdateStatus } from './update-status';

describe('the forced-update dialog\'s update', () => {
  it('"Update now" runs the update flow and shows its steps in the dialog\'s terms', async () => {
    const update = { rid: 3, currentVersion: '0.7.0', version: '0.8.0', date: null, body: null, rawJson: {} };
    const fake = installFakeHost({
      'plugin:updater|check': { value: update },
      'plugin:updater|download_and_install': (args) => {
        const name = (args as { onEvent: string }).onEvent;
        fake.emit(name, { event: 'Started', data: { contentLength: 10 } });
        fake.emit(name, { event: 'Progress', data: { chunkLength: 4 } });
        fake.emit(name, { event: 'Finished' });
        return null;
      },
      'plugin:process|restart': { error: 'restart refused' },
    });
    try {
      const statuses: UpdateStatus[] = [];
      await installUpdateWithStatus((status) => statuses.push(status));
      expect(statuses).toEqual([
        { kind: 'checking' },
        { kind: 'downloading', downloaded: 0, total: 10 },
        { kind: 'downloading', downloaded: 4, total: 10 },
        { kind: 'installing' },
        { kind: 'failed', message: 'restart refused' },
      ]);
    } finally {
      fake.uninstall();
    }
  });
});
