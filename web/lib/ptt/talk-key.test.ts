import { describe, expect, it } from 'vitest';
import type { PushToTalkAction } from './session-calls';
import { createTalkKey } from './talk-key';

function harness(options: { enabled?: boolean; answer?: boolean } = {}) {
  const sent: PushToTalkAction[] = [];
  let answer = options.answer ?? true;
  const key = createTalkKey({
    isEnabled: () => options.enabled ?? true,
    send: async (action) => {
      sent.push(action);
      return answer;
    },
  });
  const event = (init: { key?: string; code?: string; repeat?: boolean; target?: EventTarget | null } = {}) => {
    const e = { code: init.code ?? 'BracketRight', key: init.key ?? ']', repeat: init.repeat ?? false, target: init.target ?? document.body, prevented: false, preventDefault() { e.prevented = true; } };
    return e;
  };
  return { key, sent, event, answer: (v: boolean) => { answer = v; } };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('the talk key in the page', () => {
  it('held with autorepeat sends one start on the first key-down and one stop on key-up', async () => {
    const { key, sent, event } = harness();
    const first = event();
    key.keyDown(first);
    const repeats = Array.from({ length: 60 }, () => event({ repeat: true }));
    for (const e of repeats) key.keyDown(e);
    const up = event();
    key.keyUp(up);
    await settle();
    expect(sent).toEqual(['start', 'stop']);
    expect([first.prevented, repeats.every((e) => e.prevented), up.prevented]).toEqual([true, true, true]);
  });

  it.each([
    ['the code alone', { code: 'BracketRight', key: 'x' }],
    ['"]" on another layout', { code: 'Backslash', key: ']' }],
    ['"}" with shift', { code: 'Digit0', key: '}' }],
  ])('is recognised by %s', async (_, init) => {
    const { key, sent, event } = harness();
    key.keyDown(event(init));
    key.keyUp(event(init));
    await settle();
    expect(sent).toEqual(['start', 'stop']);
  });

  it.each([
    ['an input', () => document.createElement('input')],
    ['a text area', () => document.createElement('textarea')],
    ['a select element', () => document.createElement('select')],
    ['an editable element', () => {
      const div = document.createElement('div');
      div.contentEditable = 'true';
      Object.defineProperty(div, 'isContentEditable', { value: true }); // jsdom does not compute it
      return div;
    }],
  ])('typed into %s sends nothing and keeps its default', async (_, make) => {
    const { key, sent, event } = harness();
    const down = event({ target: make() });
    key.keyDown(down);
    key.keyUp(event({ target: down.target }));
    await settle();
    expect(sent).toEqual([]);
    expect(down.prevented).toBe(false);
  });

  it('sends nothing in Meeting Record Mode, and other keys never count', async () => {
    const off = harness({ enabled: false });
    off.key.keyDown(off.event());
    off.key.keyUp(off.event());
    const other = harness();
    other.key.keyDown(other.event({ code: 'BracketLeft', key: '[' }));
    await settle();
    expect([off.sent, other.sent]).toEqual([[], []]);
  });

  it('sends stop when the window loses the focus while held, and nothing on the later key-up', async () => {
    const { key, sent, event } = harness();
    key.keyDown(event());
    key.blur();
    key.keyUp(event());
    key.blur();
    await settle();
    expect(sent).toEqual(['start', 'stop']);
  });

  it('a failed press leaves the key released, so the next press sends start again', async () => {
    const h = harness({ answer: false });
    h.key.keyDown(h.event());
    await settle();
    expect(h.key.isHeld()).toBe(false);
    h.key.keyUp(h.event()); // not held: no stop
    h.answer(true);
    h.key.keyDown(h.event());
    await settle();
    expect(h.sent).toEqual(['start', 'start']);
    expect(h.key.isHeld()).toBe(true);
  });
});

describe('the talk key as a system-wide shortcut', () => {
  it('Pressed and Released give one start and one stop, also when both paths report the press', async () => {
    const { key, sent, event } = harness();
    key.shortcut('Pressed');
    key.keyDown(event());
    key.shortcut('Pressed');
    key.shortcut('Released');
    key.keyUp(event());
    key.shortcut('Released');
    await settle();
    expect(sent).toEqual(['start', 'stop']);
  });
});
