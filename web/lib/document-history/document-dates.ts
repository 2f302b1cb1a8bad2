// The two ways a document's creation time is shown, in local time; a time that cannot be read
// shows nothing.
const two = (n: number) => String(n).padStart(2, '0');
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function dateOf(timestamp: unknown): Date | null {
  if (typeof timestamp !== 'string' && typeof timestamp !== 'number') return null;
  const at = new Date(timestamp);
  return Number.isNaN(at.getTime()) ? null : at;
}

/** "YYYY-MM-DD HH:mm", for the control bar's history rows. */
export function historyTime(timestamp: unknown): string {
  const at = dateOf(timestamp);
  return at ? `${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())} ${two(at.getHours())}:${two(at.getMinutes())}` : '';
}

/** "MMM D, YYYY", for the sidebar's entries. */
export function sidebarDate(timestamp: unknown): string {
  const at = dateOf(timestamp);
  return at ? `${MONTHS[at.getMonth()]} ${at.getDate()}, ${at.getFullYear()}` : '';
}
