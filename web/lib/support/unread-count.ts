// The number of support inquiries with unread replies, polled while a signed-in user is in the
// desktop shell. Each refresh takes a sequence number, so a slow answer never overwrites a newer
// one, and nothing that was under way when polling stopped is taken afterwards.
export const UNREAD_POLL_MS = 60000;

export interface UnreadCounterOptions {
  /** The service's count; undefined or a throw leaves the count as it was. */
  load(): Promise<number | undefined>;
  pollMs?: number;
}

export class UnreadCounter {
  private value = 0;
  private sequence = 0;
  private timer: ReturnType<typeof setInterval> | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly options: UnreadCounterOptions) {}

  get count(): number {
    return this.value;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Polls at once and then every minute while active; inactive, the count is 0. */
  setActive(active: boolean): void {
    if (active === (this.timer !== null)) return;
    if (active) {
      this.timer = setInterval(() => void this.refresh(), this.options.pollMs ?? UNREAD_POLL_MS);
      void this.refresh();
      return;
    }
    clearInterval(this.timer!);
    this.timer = null;
    this.sequence++;
    this.set(0);
  }

  /** One refresh now (the panel asks after reading or changing an inquiry); nothing while inactive. */
  refresh = async (): Promise<void> => {
    if (this.timer === null) return;
    const mine = ++this.sequence;
    let count: number | undefined;
    try {
      count = await this.options.load();
    } catch {
      return;
    }
    if (typeof count === 'number' && mine === this.sequence) this.set(count);
  };

  private set(count: number): void {
    if (count === this.value) return;
    this.value = count;
    for (const listener of this.listeners) listener();
  }
}
