'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { inDesktopShell } from '@/lib/host/bridge';
import { rememberReminderDismissed, takeReminderTurn } from './mic-devices';

export interface InputReminder {
  shown: boolean;
  dontShowAgain: boolean;
  setDontShowAgain(value: boolean): void;
  /** By its close button or by opening the picker; remembered when the box is ticked. */
  close(): void;
}

/**
 * The bubble over the microphone picker, held by the bar: the picker moves between rows as the
 * bar compacts, and a picker made anew must not lose a bubble already marked shown. It steps
 * aside (`stepAside`) while the reconnection badge, which matters more, takes its place.
 */
export function useInputReminder(hasPicker: boolean, stepAside = false): InputReminder {
  const [shown, setShownState] = useState(false);
  const [dontShowAgain, setDontShowAgain] = useState(false);
  const asked = useRef(false);
  const isShown = useRef(false);
  const setShown = (value: boolean) => {
    isShown.current = value;
    setShownState(value);
  };

  useEffect(() => {
    if (!hasPicker || asked.current) return;
    asked.current = true;
    if (inDesktopShell() && takeReminderTurn()) setShown(true);
  }, [hasPicker]);

  const close = useCallback(() => {
    if (!isShown.current) return;
    if (dontShowAgain) rememberReminderDismissed();
    setShown(false);
  }, [dontShowAgain]);

  // Stepping aside hides the bubble without closing it: it comes back afterwards.
  return { shown: shown && !stepAside, dontShowAgain, setDontShowAgain, close };
}
