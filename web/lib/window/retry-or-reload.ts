/** Renders the failed part again; when even that throws, reloads the page. */
export function retryOrReload(reset: () => void): void {
  try {
    reset();
  } catch {
    try {
      window.location.reload();
    } catch {
      // nothing left to try
    }
  }
}
