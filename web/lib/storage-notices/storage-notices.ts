// What the page cannot keep is told to the user once per page: a protected store that cannot be
// read means the sign-in is not kept on this desktop; one that refuses a write, or a profile
// folder that cannot be written, means changes are not kept. A refused write after the sign-in
// notice says nothing new. Notices wait for their listener (the root layout's) when there is none yet.
import type { TextKey } from '@/lib/i18n';

export type StorageFailure = 'protected-store-unreadable' | 'protected-store-unwritable' | 'profile-unwritable';

const noticeOf: Record<StorageFailure, TextKey> = {
  'protected-store-unreadable': 'lcSignInNotKept',
  'protected-store-unwritable': 'lcChangesNotKept',
  'profile-unwritable': 'lcChangesNotKept',
};

const told = new Set<TextKey>();
const failures = new Set<StorageFailure>();
const waiting: TextKey[] = [];
let listener: ((notice: TextKey) => void) | null = null;

export function reportStorageFailure(failure: StorageFailure): void {
  failures.add(failure);
  if (failure === 'protected-store-unwritable' && failures.has('protected-store-unreadable')) return;
  const notice = noticeOf[failure];
  if (told.has(notice)) return;
  told.add(notice);
  if (listener) listener(notice);
  else waiting.push(notice);
}

/** Takes every notice from now on, and those that came before; returns the function that lets go. */
export function listenToStorageNotices(take: (notice: TextKey) => void): () => void {
  listener = take;
  for (const notice of waiting.splice(0)) take(notice);
  return () => {
    if (listener === take) listener = null;
  };
}

/** Forgets what was told; for tests that start a fresh page. */
export function resetStorageNoticesForTests(): void {
  told.clear();
  failures.clear();
  waiting.length = 0;
  listener = null;
}
