'use client';

import { FocusScope, FocusScopeBranchProvider, useFocusScopeBranchRegistry } from '@radix-ui/react-focus-scope';
import { useState, type ReactElement } from 'react';

// The element that last had the focus. A control that is disabled while its dialog is on its way
// (a share link being made, a start that then fails) drops the focus to the page itself; the
// dialog gives it back to that control when it closes.
let lastFocused: Element | null = null;
if (typeof document !== 'undefined') {
  document.addEventListener('focusin', (event) => {
    lastFocused = event.target instanceof Element ? event.target : null;
  }, true);
}

function disabledOpener(): HTMLElement | null {
  if (document.activeElement !== document.body && document.activeElement !== null) return null;
  const last = lastFocused;
  return last instanceof HTMLElement && last.isConnected && (last as HTMLButtonElement).disabled === true ? last : null;
}

/**
 * The keyboard focus of an open dialog, for every dialog of the interface: it moves into the
 * dialog (its first control, else the dialog itself) when the dialog appears, Tab and Shift+Tab
 * go round inside it, and it goes back to where it was when the dialog goes. Pop-overs opened
 * from inside, though drawn elsewhere in the page, count as inside; a dialog opened over this
 * one holds the focus until it closes. `children` is the dialog's own element.
 */
export function DialogFocus({ children }: { children: ReactElement }) {
  const { nodes, registry } = useFocusScopeBranchRegistry();
  const [opener] = useState(() => (typeof document === 'undefined' ? null : disabledOpener()));
  const giveBack = (event: Event) => {
    if (!opener?.isConnected) return;
    event.preventDefault();
    opener.focus({ preventScroll: true });
  };
  return (
    <FocusScopeBranchProvider registry={registry}>
      <FocusScope asChild loop trapped branches={nodes} onUnmountAutoFocus={giveBack} className="outline-none">
        {children}
      </FocusScope>
    </FocusScopeBranchProvider>
  );
}
