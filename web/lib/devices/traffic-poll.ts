// Whether a program reads the virtual microphone: its read position must have advanced since the
// previous poll, and the last consumer scan must have found a program on it.
export const TRAFFIC_POLL_MS = 800;
/** The consumer list is refreshed on every this-many-th poll. */
export const CONSUMER_REFRESH_EVERY = 3;

export interface TrafficPollDeps {
  consumerPos(): Promise<number>;
  consumerApps(): Promise<string[]>;
  /** Whether the platform lists the virtual microphone's programs; without a list they count as present. */
  listsConsumers: boolean;
  onTrafficActive(active: boolean): void;
}

/** Starts the poll; answers the function that stops it (later answers are then ignored). */
export function startTrafficPoll(deps: TrafficPollDeps): () => void {
  let stopped = false;
  let lastPos = -1;
  let appsPresent = !deps.listsConsumers;
  let tick = 0;

  const refreshApps = () => {
    deps.consumerApps().then(
      (apps) => {
        if (!stopped) appsPresent = Array.isArray(apps) && apps.length > 0;
      },
      () => {
        if (!stopped) appsPresent = true;
      },
    );
  };

  if (deps.listsConsumers) refreshApps();
  const timer = setInterval(() => {
    tick += 1;
    if (deps.listsConsumers && tick % CONSUMER_REFRESH_EVERY === 0) refreshApps();
    deps.consumerPos().then(
      (pos) => {
        if (stopped || typeof pos !== 'number') return;
        deps.onTrafficActive(pos >= 0 && lastPos >= 0 && pos > lastPos && appsPresent);
        lastPos = pos;
      },
      () => {},
    );
  }, TRAFFIC_POLL_MS);

  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
