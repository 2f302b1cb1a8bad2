import type { ReactNode } from 'react';

/**
 * The ordinary browser's frame around the session: a sidebar column (the documents sidebar
 * fills it) beside a full-size main area.
 */
export function BrowserLayout({ sidebar, children }: { sidebar?: ReactNode; children: ReactNode }) {
  return (
    <div className="flex h-screen w-screen overflow-hidden" data-browser-layout="">
      {sidebar ? <aside className="h-full shrink-0">{sidebar}</aside> : null}
      <main className="relative h-full min-w-0 flex-1">{children}</main>
    </div>
  );
}
