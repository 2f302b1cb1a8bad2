import { useEffect, useState, type ReactElement, type ReactNode } from 'react';

// One toast at a time: a new one replaces the old at once.
const TOAST_LIMIT = 1;
// A closed toast stays in the store (not open) for its close animation, and long after.
const TOAST_REMOVE_DELAY = 1_000_000;

export type ToastVariant = 'default' | 'destructive';

export interface ToastRecord {
  id: string;
  open: boolean;
  title?: ReactNode;
  description?: ReactNode;
  action?: ReactElement;
  variant?: ToastVariant;
  onOpenChange: (open: boolean) => void;
}

export type ToastFields = Omit<ToastRecord, 'id' | 'open' | 'onOpenChange'>;

interface ToastState {
  toasts: ToastRecord[];
}

// Process-wide: one toast list for the page, shown by the one toaster of the root layout.
let counter = 0;
function nextId(): string {
  counter = (counter + 1) % Number.MAX_SAFE_INTEGER;
  return counter.toString();
}

let state: ToastState = { toasts: [] };
const subscribers: Array<(s: ToastState) => void> = [];
const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();

function setState(next: ToastState): void {
  state = next;
  for (const subscriber of subscribers) subscriber(state);
}

function scheduleRemoval(id: string): void {
  if (removalTimers.has(id)) return;
  removalTimers.set(id, setTimeout(() => {
    removalTimers.delete(id);
    setState({ toasts: state.toasts.filter((t) => t.id !== id) });
  }, TOAST_REMOVE_DELAY));
}

/** Closes the toast `id`, or every toast when no id is given. */
export function dismiss(id?: string): void {
  for (const t of state.toasts) if (id === undefined || t.id === id) scheduleRemoval(t.id);
  setState({
    toasts: state.toasts.map((t) => (id === undefined || t.id === id ? { ...t, open: false } : t)),
  });
}

export function toast(fields: ToastFields) {
  const id = nextId();
  const update = (changes: Partial<ToastFields>) =>
    setState({ toasts: state.toasts.map((t) => (t.id === id ? { ...t, ...changes } : t)) });
  const record: ToastRecord = {
    ...fields,
    id,
    open: true,
    onOpenChange: (open) => { if (!open) dismiss(id); },
  };
  setState({ toasts: [record, ...state.toasts].slice(0, TOAST_LIMIT) });
  return { id, dismiss: () => dismiss(id), update };
}

export function useToast() {
  const [current, setCurrent] = useState(state);
  useEffect(() => {
    subscribers.push(setCurrent);
    return () => {
      const index = subscribers.indexOf(setCurrent);
      if (index >= 0) subscribers.splice(index, 1);
    };
  }, []);
  return { ...current, toast, dismiss };
}
