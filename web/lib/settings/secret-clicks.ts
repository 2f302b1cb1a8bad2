// The hidden section opens with five clicks on the title's last letter within two seconds.
export const SECRET_CLICK_WINDOW_MS = 2000;
export const SECRET_CLICKS = 5;

/** The click list after a click at `now`, and whether the hidden section toggles. */
export function secretClick(times: readonly number[], now: number): { times: number[]; toggle: boolean } {
  const recent = times.filter((t) => now - t <= SECRET_CLICK_WINDOW_MS);
  recent.push(now);
  if (recent.length >= SECRET_CLICKS) return { times: [], toggle: true };
  return { times: recent, toggle: false };
}
