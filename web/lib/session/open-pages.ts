import { ignoreError } from '@/lib/errors/ignore-error';
// Which pages of this profile are open now (another tab, in a browser), by their marks: each page
// holds a shared lock named by its mark for as long as it lives, and the browser lets go of it
// when the page goes, also when its process is killed. Without the locks API no page counts as
// open but this one.
const PREFIX = 'vemora-page-';

type LocksLike = Pick<LockManager, 'request' | 'query'>;

const locksOf = (): LocksLike | undefined =>
  typeof navigator !== 'undefined' ? (navigator as Navigator & { locks?: LocksLike }).locks : undefined;

export function holdPageMark(mark: string, locks: LocksLike | undefined = locksOf()): void {
  locks?.request(PREFIX + mark, { mode: 'shared' }, () => new Promise<never>(() => {})).catch((error) => ignoreError('without the lock this page leaves no mark for the others', error));
}

export async function openPageMarks(locks: LocksLike | undefined = locksOf()): Promise<ReadonlySet<string>> {
  try {
    const state = await locks?.query();
    const names = [...(state?.held ?? []), ...(state?.pending ?? [])].map((lock) => lock.name ?? '');
    return new Set(names.filter((name) => name.startsWith(PREFIX)).map((name) => name.slice(PREFIX.length)));
  } catch {
    return new Set();
  }
}
