import { beforeEach, describe, expect, it } from 'vitest';
import {
  listenToStorageNotices, reportStorageFailure, resetStorageNoticesForTests, type StorageFailure,
} from './storage-notices';

beforeEach(() => resetStorageNoticesForTests());

describe('what the page cannot keep is told once', () => {
  const cases: Array<{ name: string; failures: StorageFailure[]; told: string[] }> = [
    {
      name: 'no keyring: every entry unreadable, then the sign-in\'s writes refused',
      failures: ['protected-store-unreadable', 'protected-store-unreadable', 'protected-store-unwritable'],
      told: ['lcSignInNotKept'],
    },
    {
      name: 'a keyring that refuses changes, again and again',
      failures: ['protected-store-unwritable', 'protected-store-unwritable'],
      told: ['lcChangesNotKept'],
    },
    {
      name: 'a full disk: the profile, then the keyring on it',
      failures: ['profile-unwritable', 'protected-store-unwritable', 'profile-unwritable'],
      told: ['lcChangesNotKept'],
    },
    {
      name: 'no keyring on a full disk: both',
      failures: ['protected-store-unreadable', 'profile-unwritable'],
      told: ['lcSignInNotKept', 'lcChangesNotKept'],
    },
  ];
  it.each(cases)('$name', ({ failures, told }) => {
    const heard: string[] = [];
    const stop = listenToStorageNotices((notice) => heard.push(notice));
    for (const failure of failures) reportStorageFailure(failure);
    expect(heard).toEqual(told);
    stop();
  });

  it('a notice before anyone listens waits for the listener, and is told to it once', () => {
    reportStorageFailure('protected-store-unreadable');
    const first: string[] = [];
    const stop = listenToStorageNotices((notice) => first.push(notice));
    stop();
    const second: string[] = [];
    listenToStorageNotices((notice) => second.push(notice));
    reportStorageFailure('protected-store-unreadable');
    expect([first, second]).toEqual([['lcSignInNotKept'], []]);
  });
});
