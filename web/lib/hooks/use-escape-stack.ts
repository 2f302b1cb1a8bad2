import { useEffect, useRef } from 'react';

// Module-wide so that Escape closes the most recently opened dialog of the whole page.
const handlers: Array<() => void> = [];
let listening = false;

function onKeyDown(event: KeyboardEvent): void {
  if (event.key !== 'Escape' || handlers.length === 0) return;
  event.preventDefault();
  handlers[handlers.length - 1]();
}

function listenOnce(): void {
  if (listening) return;
  listening = true;
  window.addEventListener('keydown', onKeyDown);
}

/** While `active`, Escape calls `handler` if it is the most recently activated one. */
export function useEscapeStack(active: boolean, handler: () => void): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });

  useEffect(() => {
    if (!active) return;
    listenOnce();
    const wrapper = () => latest.current();
    handlers.push(wrapper);
    return () => {
      const index = handlers.lastIndexOf(wrapper);
      if (index >= 0) handlers.splice(index, 1);
    };
  }, [active]);
}
