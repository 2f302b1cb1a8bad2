import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';

let fake: FakeHost;
let startOverlayDrag: typeof import('./overlay-drag').startOverlayDrag;

async function loadModule() {
  vi.resetModules();
  ({ startOverlayDrag } = await import('./overlay-drag'));
}

function press(target: Node, button = 0): MouseEvent {
  const event = new MouseEvent('mousedown', { button, bubbles: true, cancelable: true });
  target.addEventListener('mousedown', (e) => startOverlayDrag(e as MouseEvent), { once: true });
  target.dispatchEvent(event);
  return event;
}

// Lets a drag that waits for the window handle reach the host.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const dragCalls = () => fake.commands().filter((c) => c === 'plugin:window|start_dragging').length;

function panel(inner: string): HTMLElement {
  document.body.innerHTML = `<div id="panel">${inner}</div>`;
  return document.getElementById('panel')!;
}

beforeEach(async () => {
  fake = installFakeHost();
  await loadModule();
  // The module fetches the window handle when it loads; let that finish as it would on a page.
  await import('@/lib/host/window');
  await settle();
});

afterEach(() => {
  fake.uninstall();
  document.body.innerHTML = '';
});

describe('startOverlayDrag', () => {
  const cases: Array<[string, string, string, number, boolean]> = [
    // name, panel content, selector of the pressed element ('' = the panel itself), button, drags
    ['an empty area', '', '', 0, true],
    ['plain text inside a panel', '<p id="t">caption</p>', '#t', 0, true],
    ['a button', '<button id="t">x</button>', '#t', 0, false],
    ['an icon inside a button', '<button><svg id="t"></svg></button>', '#t', 0, false],
    ['a link', '<a id="t" href="/x">x</a>', '#t', 0, false],
    ['an input', '<input id="t">', '#t', 0, false],
    ['a text area', '<textarea id="t"></textarea>', '#t', 0, false],
    ['a select', '<select id="t"></select>', '#t', 0, false],
    ['role button', '<div id="t" role="button"></div>', '#t', 0, false],
    ['role combobox', '<div id="t" role="combobox"></div>', '#t', 0, false],
    ['inside role listbox', '<div role="listbox"><span id="t">a</span></div>', '#t', 0, false],
    ['contenteditable with any value', '<div id="t" contenteditable="false"></div>', '#t', 0, false],
    ['inside data-no-drag', '<div data-no-drag><span id="t">a</span></div>', '#t', 0, false],
    ['the right mouse button', '', '', 2, false],
    ['the middle mouse button', '', '', 1, false],
  ];

  it.each(cases)('%s', async (_name, inner, selector, button, drags) => {
    const root = panel(inner);
    const target = selector ? root.querySelector(selector)! : root;
    const event = press(target, button);
    await settle();
    expect(dragCalls()).toBe(drags ? 1 : 0);
    expect(event.defaultPrevented).toBe(drags);
  });

  it('takes focus away and prevents text selection when it drags', async () => {
    const root = panel('<input id="field">');
    (root.querySelector('#field') as HTMLInputElement).focus();
    const event = press(root);
    expect(document.activeElement).toBe(document.body);
    expect(event.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(dragCalls()).toBe(1));
  });

  it('drags even when pressed before the window handle has arrived', async () => {
    fake.uninstall();
    fake = installFakeHost();
    await loadModule();
    press(panel(''));
    await vi.waitFor(() => expect(dragCalls()).toBe(1));
  });

  it('does nothing outside the desktop shell', async () => {
    fake.uninstall();
    await loadModule();
    const event = press(panel(''));
    await settle();
    expect(event.defaultPrevented).toBe(false);
    expect(fake.calls).toEqual([]);
  });

  it('logs a refused drag and keeps working', async () => {
    fake.uninstall();
    fake = installFakeHost({ 'plugin:window|start_dragging': { error: 'no window' } });
    await loadModule();
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    press(panel(''));
    await vi.waitFor(() => expect(log).toHaveBeenCalledWith('[overlayDrag] startDragging failed:', 'no window'));
    press(panel(''));
    await vi.waitFor(() => expect(dragCalls()).toBe(2));
  });
});
