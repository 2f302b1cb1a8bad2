import { SpinnerIcon } from './icons';
import { Logo } from './logo';

/** Full-screen and centred: the logo, 28 px high, above a spinning icon. */
export function LoadingView() {
  return (
    <div role="status" aria-label="Loading" data-loading-view className="flex h-screen w-screen flex-col items-center justify-center gap-4">
      <Logo height={28} />
      <SpinnerIcon className="h-6 w-6 animate-spin opacity-60" />
    </div>
  );
}
