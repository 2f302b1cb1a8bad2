// What the interface knows of the user's credit: the minutes left and the total of the last
// answer that named one, and whether the credit dialog is open. A small store, so the engine's
// steps write it at once and React views read it through `useCreditState`.
export interface CreditSnapshot {
  creditMinLeft: number | undefined;
  creditTotalMin: number | undefined;
  showCreditWarning: boolean;
}

export interface CreditState {
  get(): CreditSnapshot;
  subscribe(listener: () => void): () => void;
  /** Takes `minLeft` and, when non-zero, `totalCredits` of an answer. */
  take(answer: { minLeft?: number; totalCredits?: number }): void;
  openCreditDialog(): void;
  closeCreditDialog(): void;
}

export function createCreditState(): CreditState {
  let snapshot: CreditSnapshot = { creditMinLeft: undefined, creditTotalMin: undefined, showCreditWarning: false };
  const listeners = new Set<() => void>();
  const update = (change: Partial<CreditSnapshot>) => {
    const next = { ...snapshot, ...change };
    if (Object.keys(change).every((k) => next[k as keyof CreditSnapshot] === snapshot[k as keyof CreditSnapshot])) return;
    snapshot = next;
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    take({ minLeft, totalCredits }) {
      update({
        ...(minLeft !== undefined ? { creditMinLeft: minLeft } : {}),
        ...(totalCredits !== undefined && totalCredits !== 0 ? { creditTotalMin: totalCredits } : {}),
      });
    },
    openCreditDialog: () => update({ showCreditWarning: true }),
    closeCreditDialog: () => update({ showCreditWarning: false }),
  };
}
