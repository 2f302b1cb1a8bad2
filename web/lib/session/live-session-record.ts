import { ignoreError } from '@/lib/errors/ignore-error';
// The backend sessions this program holds on the media server, kept in the page's storage where
// the next start finds them: an entry is written when a session is learned and removed once its
// release has reached the server. What a killed or crashed run left stays, and the next start
// releases it. Each entry names the page that holds it, so that a page never takes the entries
// of a run of its own (a second session component of the same page) or of a page still open
// (another tab) for left ones.

export const LIVE_SESSIONS_KEY = 'lc_live_sessions';
/** Beyond this the oldest entries give way: the storage never grows without bound. */
export const LIVE_SESSIONS_LIMIT = 50;

export interface LeftSession {
  id: string;
  /** The WebRTC server base the session was made on. */
  base: string;
}

export interface LiveSessionRecord {
  learned(id: string, base: string): void;
  /** The release of the session reached the server, or went out as a beacon. */
  released(id: string): void;
  /**
   * The sessions that pages no longer open learned and never released; from now on they count as
   * this page's, so that they are handed out once.
   */
  left(): Promise<LeftSession[]>;
}

type StorageLike = Pick<Storage, 'getItem' | 'setItem'>;

interface Entry extends LeftSession {
  page: string;
}

export interface LiveSessionRecordOptions {
  storage: StorageLike;
  /** This page's own mark, new at every page load. */
  page: string;
  /** The bases a session may be released at; an entry naming another is dropped. */
  knownBases: readonly string[];
  /** The marks of the pages open now besides this one (none unless told). */
  openPages?: () => Promise<ReadonlySet<string>>;
}

function isEntry(value: unknown): value is Entry {
  if (value === null || typeof value !== 'object') return false;
  const { id, base, page } = value as Record<string, unknown>;
  return typeof id === 'string' && id !== '' && typeof base === 'string' && typeof page === 'string';
}

export function createLiveSessionRecord({ storage, page, knownBases, openPages }: LiveSessionRecordOptions): LiveSessionRecord {
  const read = (): Entry[] => {
    try {
      const value: unknown = JSON.parse(storage.getItem(LIVE_SESSIONS_KEY) ?? '[]');
      return Array.isArray(value) ? value.filter(isEntry) : [];
    } catch {
      return [];
    }
  };
  const write = (entries: Entry[]) => {
    try {
      storage.setItem(LIVE_SESSIONS_KEY, JSON.stringify(entries.slice(-LIVE_SESSIONS_LIMIT)));
    } catch (error) {
      ignoreError('a full or refused storage: this run still releases its sessions itself', error);
    }
  };
  return {
    learned(id, base) {
      write([...read().filter((e) => e.id !== id), { id, base, page }]);
    },
    released(id) {
      const entries = read();
      if (entries.some((e) => e.id === id)) write(entries.filter((e) => e.id !== id));
    },
    async left() {
      const open = (await openPages?.()) ?? new Set<string>();
      // Read, taken and written in one step: a second caller of this page finds them taken.
      const entries = read();
      const known = entries.filter((e) => knownBases.includes(e.base));
      const left = known.filter((e) => e.page !== page && !open.has(e.page));
      if (left.length > 0 || known.length !== entries.length) write(known.map((e) => (left.includes(e) ? { ...e, page } : e)));
      return left.map(({ id, base }) => ({ id, base }));
    },
  };
}

/** A mark for this page load. */
export function newPageMark(): string {
  return `page-${Date.now()}-${Math.random().toString(36).slice(2, 11)}`;
}
