// The talk key's held state. Key events, the window's blur and the host's shortcut events all
// go through here; the held flag is set before the request leaves, so one press sends one
// "start" however many repeats follow.
import type { PushToTalkAction } from './session-calls';

export interface TalkKeyOptions {
  /** Push-to-talk is on (Meeting Interpretation Mode). */
  isEnabled: () => boolean;
  /** Sends the action; false means it did not reach the session. */
  send: (action: PushToTalkAction) => Promise<boolean>;
}

export interface TalkKeyEvent {
  code: string;
  key: string;
  repeat: boolean;
  target: EventTarget | null;
  preventDefault(): void;
}

export type ShortcutState = 'Pressed' | 'Released';

export function isTalkKey(event: Pick<TalkKeyEvent, 'code' | 'key'>): boolean {
  return event.code === 'BracketRight' || event.key === ']' || event.key === '}';
}

/** Typing in a field keeps its meaning there. */
function isTextEntry(target: EventTarget | null): boolean {
  if (typeof Element === 'undefined' || !(target instanceof Element)) return false;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || (target as HTMLElement).isContentEditable === true;
}

export function createTalkKey({ isEnabled, send }: TalkKeyOptions) {
  let held = false;
  let pressNumber = 0;

  const press = () => {
    held = true;
    const press = ++pressNumber;
    void send('start').then((ok) => {
      // A failed press leaves the key released, unless another press has begun since.
      if (!ok && press === pressNumber) held = false;
    });
  };
  const release = () => {
    held = false;
    void send('stop');
  };

  return {
    isHeld: () => held,
    keyDown(event: TalkKeyEvent): void {
      if (!isTalkKey(event) || !isEnabled() || isTextEntry(event.target)) return;
      if (event.repeat) {
        event.preventDefault();
        return;
      }
      if (held) return;
      event.preventDefault();
      press();
    },
    keyUp(event: TalkKeyEvent): void {
      if (!isTalkKey(event) || !held) return;
      event.preventDefault();
      release();
    },
    blur(): void {
      if (held) release();
    },
    shortcut(state: ShortcutState): void {
      if (state === 'Pressed' && !held) press();
      else if (state === 'Released' && held) release();
    },
  };
}

export type TalkKey = ReturnType<typeof createTalkKey>;
