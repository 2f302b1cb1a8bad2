import type { LogicalSize, PhysicalSize } from '@/lib/host/geometry';
import { CONTROL_BAR_ATTR } from './markers';
import { MIN_HEIGHT, MIN_WIDTH } from './placement';
import { ignoreError } from '@/lib/errors/ignore-error';

const FIRST_CHECK_MS = 250;
const LOOKUP_EVERY_MS = 150;
const LOOKUP_RETRIES = 60;

export interface SizedWindow {
  setMinSize(value: LogicalSize | null): Promise<unknown>;
  setSize(value: LogicalSize): Promise<unknown>;
  innerSize(): Promise<PhysicalSize>;
  scaleFactor(): Promise<number>;
}

/**
 * Widens the window to the minimum width once, at the first of: 250 ms, the control bar
 * showing up, the fonts having loaded, a page zoom change. Returns the function that cancels it.
 */
export function ensureContentMinWidth(win: SizedWindow): () => void {
  let done = false;
  let firstTimer: ReturnType<typeof setTimeout> | undefined;
  let lookupTimer: ReturnType<typeof setTimeout> | undefined;

  const cancel = () => {
    done = true;
    clearTimeout(firstTimer);
    clearTimeout(lookupTimer);
    window.removeEventListener('lc-zoom-changed', run);
  };

  async function run() {
    if (done) return;
    cancel();
    try {
      await win.setMinSize({ width: MIN_WIDTH, height: MIN_HEIGHT });
      const [size, scale] = await Promise.all([win.innerSize(), win.scaleFactor()]);
      if (size.width / scale < MIN_WIDTH) await win.setSize({ width: MIN_WIDTH, height: Math.round(size.height / scale) });
    } catch (error) {
      console.warn('[Overlay] minimum width check failed:', error);
    }
  }

  let retries = 0;
  const lookUp = () => {
    if (done) return;
    if (document.querySelector(`[${CONTROL_BAR_ATTR}]`)) void run();
    else if (retries++ < LOOKUP_RETRIES) lookupTimer = setTimeout(lookUp, LOOKUP_EVERY_MS);
  };

  firstTimer = setTimeout(run, FIRST_CHECK_MS);
  window.addEventListener('lc-zoom-changed', run);
  void document.fonts?.ready.then(() => run()).catch((error) => ignoreError('without the fonts the timed check runs all the same', error));
  lookUp();
  return cancel;
}
