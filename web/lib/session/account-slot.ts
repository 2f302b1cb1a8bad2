// The recording account lives in a component mounted inside the session (it needs the running
// credit state and the typed title), so the engine gets a slot that the component fills while it
// is mounted. Unfilled, the slot refuses: no credit, no document, no glossary, hence no start.
import type { AccountSeam } from './seams';

export interface AccountSlot {
  /** What the engine calls: the filled account, or the refusals. */
  seam: AccountSeam;
  /** Puts `account` in the slot; answers the function that takes it out again. */
  fill(account: AccountSeam): () => void;
}

const UNFILLED: AccountSeam = {
  checkCredit: async () => {
    console.warn('[Credits] no recording account is mounted: the Start is refused');
    return false;
  },
  createDocumentAndRecord: async () => false,
  buildGlossaryTerms: async () => {
    throw new Error('no recording account is mounted');
  },
  openCreditDialog: () => {},
};

export function createAccountSlot(): AccountSlot {
  let filled: AccountSeam = UNFILLED;
  return {
    seam: {
      checkCredit: (ctx) => filled.checkCredit(ctx),
      createDocumentAndRecord: (ctx, request) => filled.createDocumentAndRecord(ctx, request),
      buildGlossaryTerms: (ctx) => filled.buildGlossaryTerms(ctx),
      openCreditDialog: () => filled.openCreditDialog(),
    },
    fill(account) {
      filled = account;
      return () => {
        if (filled === account) filled = UNFILLED;
      };
    },
  };
}
