'use client';

// The open document's summary for the views under the session component: made once per page,
// it follows the document number of the address (the desktop overlay loads saved results in the
// background too) and loads the template list once.
import { useSearchParams } from 'next/navigation';
import { createContext, useContext, useEffect, useMemo, useState, useSyncExternalStore, type ReactNode } from 'react';
import { createSummaryController, splitSummaryItems, type SummaryController, type SummaryState } from '@/lib/summary';

const SummaryContext = createContext<SummaryController | null>(null);

export function SummaryProvider({ children, controller: given }: { children?: ReactNode; controller?: SummaryController }) {
  const [controller] = useState(() => given ?? createSummaryController());
  const docNum = useSearchParams().get('doc_num');
  useEffect(() => {
    void controller.loadTemplates();
  }, [controller]);
  useEffect(() => {
    controller.setDocument(docNum);
  }, [controller, docNum]);
  useEffect(() => () => controller.dispose(), [controller]);
  return <SummaryContext.Provider value={controller}>{children}</SummaryContext.Provider>;
}

export function useSummary(): { state: SummaryState; items: string[]; controller: SummaryController } {
  const controller = useContext(SummaryContext);
  if (!controller) throw new Error('useSummary must be used within a SummaryProvider');
  const state = useSyncExternalStore(controller.subscribe, controller.get, controller.get);
  const items = useMemo(() => splitSummaryItems(state.text), [state.text]);
  return { state, items, controller };
}
