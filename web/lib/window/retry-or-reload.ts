import { ignoreError } from '@/lib/errors/ignore-error';
/** Renders the failed part again; when even that throws, reloads the page. */
export function retryOrReload(reset: () => void): void {
  try {
    reset();
  } catch {
    try {
      window.location.reload();
    } catch (error) {
      ignoreError('the reload was refused too: nothing left to try', error);
    }
  }
}
