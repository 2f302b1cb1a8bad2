import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { installFakeHost } from '@/lib/host/testing/fake-host';
import { useZoomLevel } from './zoom';

function ZoomProbe({ initial }: { initial: number }) {
  const [level] = useZoomLevel(initial);
  return <output>{level}</output>;
}

describe('the page zoom in the desktop shell', () => {
  let host: ReturnType<typeof installFakeHost>;
  let announced: unknown[];
  const onZoom = (event: Event) => announced.push((event as CustomEvent).detail);

  beforeEach(() => {
    host = installFakeHost();
    announced = [];
    window.addEventListener('lc-zoom-changed', onZoom);
  });
  afterEach(() => {
    cleanup();
    host.uninstall();
    window.removeEventListener('lc-zoom-changed', onZoom);
    window.localStorage.clear();
    delete window.__lc_zoom;
  });

  const zooms = () => host.calls.filter((c) => c.command === 'plugin:webview|set_webview_zoom').map((c) => (c.args as { value?: unknown } | undefined)?.value);

  it('applies, stores and announces the level, and steps it by 10 within 70-120 from the keyboard', () => {
    render(<ZoomProbe initial={110} />);
    expect(window.__lc_zoom).toBe(1.1);
    expect(zooms()).toEqual([1.1, 1.1]);
    expect(announced).toEqual([{ zoomFactor: 1.1 }]);
    expect(window.localStorage.getItem('lc_zoom_level')).toBe('110');

    const keys: Array<[KeyboardEventInit, number]> = [
      [{ key: '=', ctrlKey: true }, 120],
      [{ key: '+', metaKey: true }, 120],
      [{ key: '-', ctrlKey: true }, 110],
      [{ key: '_', ctrlKey: true }, 100],
      [{ key: 'x', code: 'Minus', ctrlKey: true }, 90],
      [{ key: '-' }, 90],
    ];
    const levels = keys.map(([init]) => {
      act(() => void fireEvent.keyDown(window, init));
      return Number(document.querySelector('output')!.textContent);
    });
    expect(levels).toEqual(keys.map(([, level]) => level));
    expect(announced.at(-1)).toEqual({ zoomFactor: 0.9 });
    expect(window.localStorage.getItem('lc_zoom_level')).toBe('90');
  });

  it('suppresses the key default of a zoom step', () => {
    render(<ZoomProbe initial={100} />);
    const event = new KeyboardEvent('keydown', { key: '=', ctrlKey: true, cancelable: true });
    act(() => void window.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
  });
});
