// The one way page code lets a failure go: the reason says why ignoring is right there, so a
// line in the log tells an expected failure from a fault. Where it may fire on every frame or
// event, `debug` keeps the console quiet.
export function ignoreError(reason: string, error: unknown, level: 'info' | 'debug' = 'info'): void {
  console[level](`[ignored] ${reason}:`, error);
}
