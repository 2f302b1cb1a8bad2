import { mediaServerPaths } from './paths';

/** The page-hide release of the server sessions, as a beacon per backend session. */
export function sendReleaseBeacons(base: string, ids: string[]): void {
  for (const id of ids) {
    try {
      navigator.sendBeacon(base + mediaServerPaths.cleanupBeacon, id);
    } catch {
      // the stop releases them too
    }
  }
}
