// The REST stand-in's shares: one share code and 4-digit password per document, made by the
// signed-in owner's get-or-create and kept as a `shared_sessions` row in the realtime database;
// a password check that answers every wrong guess alike (unknown code included); and the
// document name for a code.
import { randomInt } from 'node:crypto';
import type { AccountAnswer } from './rest-account';
import { jsonObjectOf as parsed } from './http-helpers';

export interface StandInShare {
  shareCode: string;
  password: string;
  docNum: number | string;
}

export interface StandInShares {
  answer(method: string, url: string, headers: Record<string, string | string[] | undefined>, body: string): AccountAnswer | undefined;
  all(): StandInShare[];
  reset(): void;
}

export interface ShareOptions {
  /** The document's name for the info answer. */
  docName(docNum: number | string): string | undefined;
  /** Called once for each share made (the database keeps its row). */
  onCreated?(share: StandInShare): void;
}

const CODE_LETTERS = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

export function createStandInShares(options: ShareOptions): StandInShares {
  let shares: StandInShare[] = [];
  const newCode = () => {
    for (;;) {
      const code = Array.from({ length: 8 }, () => CODE_LETTERS[randomInt(CODE_LETTERS.length)]).join('');
      if (!shares.some((s) => s.shareCode === code)) return code;
    }
  };

  return {
    answer(method, url, headers, body) {
      const path = url.split('?', 1)[0];
      if (method === 'POST' && path === '/api/share/get-or-create') {
        if (!/^Bearer \S+$/.test(String(headers.authorization ?? ''))) return { status: 401, body: { message: 'Unauthorized' } };
        const docNum = parsed(body)?.docNum;
        if ((typeof docNum !== 'number' || !Number.isSafeInteger(docNum)) && (typeof docNum !== 'string' || docNum === '')) {
          return { status: 400, body: { message: 'docNum is required' } };
        }
        let share = shares.find((s) => String(s.docNum) === String(docNum));
        if (!share) {
          share = { shareCode: newCode(), password: String(randomInt(10000)).padStart(4, '0'), docNum };
          shares.push(share);
          options.onCreated?.(share);
        }
        return { status: 200, body: { shareCode: share.shareCode, password: share.password } };
      }
      if (method === 'POST' && path === '/api/share/verify') {
        const request = parsed(body);
        const share = shares.find((s) => s.shareCode === request?.shareCode);
        return { status: 200, body: { success: share !== undefined && request?.password === share.password } };
      }
      const info = /^\/api\/share\/([^/]+)\/info$/.exec(path);
      if (method === 'GET' && info) {
        let code: string;
        try {
          code = decodeURIComponent(info[1]);
        } catch {
          return { status: 400, body: { message: 'bad share code' } };
        }
        const share = shares.find((s) => s.shareCode === code);
        if (!share) return { status: 404, body: { message: 'Share not found' } };
        return { status: 200, body: { docName: options.docName(share.docNum) ?? '' } };
      }
      return undefined;
    },
    all: () => shares.map((s) => ({ ...s })),
    reset() {
      shares = [];
    },
  };
}
