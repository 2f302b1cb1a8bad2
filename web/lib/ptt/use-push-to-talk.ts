'use client';

import { useEffect, useRef } from 'react';
import { inDesktopShell } from '@/lib/host/bridge';
import * as globalShortcut from '@/lib/host/global-shortcut';
import type { PushToTalkAction } from './session-calls';
import { createTalkKey, type TalkKey } from './talk-key';
import { ignoreError } from '@/lib/errors/ignore-error';

export const TALK_SHORTCUT = 'BracketRight';

export interface PushToTalkOptions {
  /** Push-to-talk is on (Meeting Interpretation Mode). */
  enabled: boolean;
  /** A recording is connected and not stopping. */
  recording: boolean;
  send: (action: PushToTalkAction) => Promise<boolean>;
}

async function releaseEarlierRegistration(): Promise<void> {
  if (await globalShortcut.isRegistered(TALK_SHORTCUT).catch(() => false)) {
    await globalShortcut.unregister(TALK_SHORTCUT).catch((error) => ignoreError('the registration below reports a shortcut still held', error));
  }
}

/**
 * The talk key: window key and blur listeners for the component's lifetime, and inside the
 * desktop shell, while a recording in Meeting Interpretation Mode is connected, the same key as
 * a system-wide shortcut, so that it works while the meeting program has the focus. Outside a
 * recording the key does nothing, so it is left to the program the user types in.
 */
export function usePushToTalk({ enabled, recording, send }: PushToTalkOptions): TalkKey {
  const latest = useRef({ enabled, send });
  latest.current = { enabled, send };
  const talkKey = useRef<TalkKey | null>(null);
  talkKey.current ??= createTalkKey({
    isEnabled: () => latest.current.enabled,
    send: (action) => latest.current.send(action),
  });
  const key = talkKey.current;

  useEffect(() => {
    const down = (e: KeyboardEvent) => key.keyDown(e);
    const up = (e: KeyboardEvent) => key.keyUp(e);
    const blur = () => key.blur();
    window.addEventListener('keydown', down);
    window.addEventListener('keyup', up);
    window.addEventListener('blur', blur);
    return () => {
      window.removeEventListener('keydown', down);
      window.removeEventListener('keyup', up);
      window.removeEventListener('blur', blur);
    };
  }, [key]);

  // An earlier page of this program (one reloaded during a recording) may have left the key
  // taken; the idle page gives it back.
  const earlierReleased = useRef<Promise<void> | null>(null);
  useEffect(() => {
    if (inDesktopShell()) earlierReleased.current ??= releaseEarlierRegistration();
  }, []);

  const systemWide = enabled && recording;
  useEffect(() => {
    if (!systemWide || !inDesktopShell()) return;
    let active = true;
    let registered = false;
    const unregister = () =>
      globalShortcut.unregister(TALK_SHORTCUT).then(
        () => console.log('[PTT] global hotkey unregistered'),
        (error: unknown) => console.warn('[PTT] failed to unregister global hotkey:', error),
      );
    void (async () => {
      try {
        await earlierReleased.current;
        // A registration of this page still being undone, or an earlier page's.
        await releaseEarlierRegistration();
        if (!active) return;
        await globalShortcut.register(TALK_SHORTCUT, (e) => key.shortcut(e.state));
        registered = true;
        console.log('[PTT] global hotkey registered:', TALK_SHORTCUT);
        if (!active) void unregister();
      } catch (error) {
        console.error('[PTT] failed to register global hotkey:', error);
      }
    })();
    return () => {
      active = false;
      if (registered) void unregister();
      // Its release can no longer arrive: a key held through the shortcut counts as released.
      key.blur();
    };
  }, [systemWide, key]);

  return key;
}
