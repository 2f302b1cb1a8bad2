// The clock of one start's steps: a host or server call that never answers must not hold the
// page in "starting". It stops while the user answers a question.
export interface StartDeadline {
  within<T>(work: Promise<T>, timeoutText: string): Promise<T>;
  /** Stops the clock while the user answers a question. */
  pause(): void;
  resume(): void;
  clear(): void;
}

export function startDeadline(limitMs: number): StartDeadline {
  let expire!: () => void;
  const expired = new Promise<void>((resolve) => {
    expire = resolve;
  });
  let remaining = limitMs;
  let cleared = false;
  let runningSince = Date.now();
  let timer: ReturnType<typeof setTimeout> | undefined = setTimeout(() => expire(), remaining);
  return {
    within<T>(work: Promise<T>, timeoutText: string): Promise<T> {
      return Promise.race([work, expired.then((): never => { throw new Error(timeoutText); })]);
    },
    pause() {
      if (timer === undefined) return;
      clearTimeout(timer);
      timer = undefined;
      remaining -= Date.now() - runningSince;
    },
    resume() {
      if (timer !== undefined || cleared) return;
      runningSince = Date.now();
      timer = setTimeout(() => expire(), Math.max(0, remaining));
    },
    clear: () => {
      cleared = true;
      clearTimeout(timer);
    },
  };
}
