'use client';

// The documents sidebar's open state, shared by the sidebar and the page header's toggle. Wide
// windows show it as a column, open at start; narrow ones as a sheet over the page, closed at
// start. Ctrl or Cmd with "b" toggles it.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';

export const SIDEBAR_WIDE_MIN = 1280;

export interface SidebarFrame {
  open: boolean;
  narrow: boolean;
  toggle(): void;
  setOpen(open: boolean): void;
}

const FrameContext = createContext<SidebarFrame | null>(null);

const isNarrow = () => typeof window !== 'undefined' && window.innerWidth < SIDEBAR_WIDE_MIN;

export function SidebarFrameProvider({ children }: { children: ReactNode }) {
  const [narrow, setNarrow] = useState(isNarrow);
  const [wideOpen, setWideOpen] = useState(true);
  const [sheetOpen, setSheetOpen] = useState(false);

  useEffect(() => {
    const resize = () => setNarrow(isNarrow());
    window.addEventListener('resize', resize);
    return () => window.removeEventListener('resize', resize);
  }, []);

  const setOpen = useCallback((open: boolean) => (narrow ? setSheetOpen(open) : setWideOpen(open)), [narrow]);
  const toggle = useCallback(() => (narrow ? setSheetOpen((o) => !o) : setWideOpen((o) => !o)), [narrow]);

  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key.toLowerCase() === 'b' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        toggle();
      }
    };
    window.addEventListener('keydown', key);
    return () => window.removeEventListener('keydown', key);
  }, [toggle]);

  const frame = useMemo(() => ({ open: narrow ? sheetOpen : wideOpen, narrow, toggle, setOpen }), [narrow, sheetOpen, wideOpen, toggle, setOpen]);
  return <FrameContext.Provider value={frame}>{children}</FrameContext.Provider>;
}

export function useSidebarFrame(): SidebarFrame | null {
  return useContext(FrameContext);
}

export function SidebarToggle({ className }: { className?: string }) {
  const frame = useSidebarFrame();
  if (!frame) return null;
  return (
    <button type="button" data-sidebar-toggle="" onClick={frame.toggle} className={`rounded-md p-1.5 hover:bg-neutral-500/10 ${className ?? ''}`}>
      <svg width={16} height={16} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true">
        <rect x="3" y="3" width="18" height="18" rx="2" /><path d="M9 3v18" />
      </svg>
      <span className="sr-only">Toggle Sidebar</span>
    </button>
  );
}

/** The page header's toggle: shown while the sidebar is closed or the window narrow. */
export function PageHeaderSidebarToggle() {
  const frame = useSidebarFrame();
  if (!frame || (frame.open && !frame.narrow)) return null;
  return <SidebarToggle />;
}
