/** Full-screen, centred: the product logo above a spinner. */
export function AuthLoadingView() {
  return (
    <div role="status" aria-label="Loading" data-auth-loading className="flex h-screen w-screen flex-col items-center justify-center gap-4">
      {/* eslint-disable-next-line @next/next/no-img-element */}
      <img src="/icons/vemora-logo-v3.png" alt="Vemora" style={{ height: 28, width: 'auto' }} />
      <div className="h-6 w-6 animate-spin rounded-full border-2 border-current border-t-transparent opacity-60" />
    </div>
  );
}
