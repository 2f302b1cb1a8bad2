'use client';

import Link from 'next/link';
import { usePathname, useRouter, useSearchParams } from 'next/navigation';
import { useEffect, useState, type ReactNode } from 'react';
import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { Button, cn, DocumentTrashIcon, Logo } from '@/components/ui';
import { DialogFocus } from '@/components/ui/dialog-focus';
import { profilePictureUrl, type UserProfile } from '@/lib/auth/user-profile';
import { documentUrl } from '@/lib/document-history/document-actions';
import { DOCUMENT_PAGE } from '@/lib/document-history/document-list';
import { sidebarDate } from '@/lib/document-history/document-dates';
import { useEscapeStack } from '@/lib/hooks/use-escape-stack';
import { useLanguage } from '@/lib/i18n';
import { toast } from '@/lib/toast/toast-store';
import { SidebarToggle, useSidebarFrame } from './sidebar-frame';
import { useSidebarData } from './use-sidebar-data';

/** What the session holds that a new flow lets go of; the session fills it while it runs. */
export interface SessionRelease {
  current: (() => Promise<void>) | null;
}

export interface DocumentsSidebarProps {
  user: UserProfile | null;
  release: SessionRelease;
  /** The reference-materials section's content. */
  materials?: ReactNode;
  /** Opens the settings dialog, or closes it when it is open. */
  onToggleSettings: () => void;
}

/** Whether the session records, as it announces it. */
function useRecordingAnnounced(): boolean {
  const [recording, setRecording] = useState(false);
  useEffect(() => {
    const changed = (event: Event) => setRecording((event as CustomEvent<{ recording?: unknown }>).detail?.recording === true);
    window.addEventListener('lc-recording-changed', changed);
    return () => window.removeEventListener('lc-recording-changed', changed);
  }, []);
  return recording;
}

function Section({ title, children, name }: { title: string; children: ReactNode; name: string }) {
  return (
    <details open data-sidebar-section={name} className="group border-b border-neutral-200 dark:border-neutral-800">
      <summary className="cursor-pointer select-none px-3 py-2 text-xs font-semibold text-neutral-500">{title}</summary>
      <div className="pb-2">{children}</div>
    </details>
  );
}

function UserCard({ user, minutesLeft, totalMinutes, onClick }: { user: UserProfile | null; minutesLeft: number; totalMinutes: number; onClick: () => void }) {
  const { t, language } = useLanguage();
  const total = Math.max(1, totalMinutes);
  const number = (n: number) => n.toLocaleString(language);
  return (
    <button type="button" data-user-card="" onClick={onClick}
      className="flex w-full flex-col gap-1.5 rounded-lg p-2 text-left hover:bg-neutral-500/10">
      <span className="flex items-center gap-2">
        <img src={profilePictureUrl(user)} alt="" width={32} height={32} className="h-8 w-8 rounded-full object-cover" />
        <span className="truncate text-sm font-medium">{user?.name || 'Username'}</span>
      </span>
      <span className="h-1.5 w-full overflow-hidden rounded-full bg-neutral-200 dark:bg-neutral-800">
        <span data-credit-bar="" className="block h-full bg-primary" style={{ width: `${Math.min(100, Math.max(0, (minutesLeft / total) * 100))}%` }} />
      </span>
      <span data-credit-line="" className="text-xs text-neutral-500">
        {`${number(minutesLeft)} ${t('setMinLeftSuffix')} / ${number(total)} ${t('setMinSuffix')}`}
      </span>
    </button>
  );
}

/** The browser layout's left sidebar: a new flow, the reference materials, the earlier flows and the account. */
export function DocumentsSidebar({ user, release, materials, onToggleSettings }: DocumentsSidebarProps) {
  const { t } = useLanguage();
  const frame = useSidebarFrame();
  const router = useRouter();
  const pathname = usePathname();
  const openDocNum = useSearchParams().get('doc_num');
  const data = useSidebarData();
  const [pending, setPending] = useState<number | null>(null);
  const [flowPages, setFlowPages] = useState(1);
  const flows = data.docList ?? [];
  const shownFlows = flows.slice(0, flowPages * DOCUMENT_PAGE);
  const recording = useRecordingAnnounced();
  // Deleting the flow being recorded would pull the page from under the recording.
  const deletable = (docNum: number) => !(recording && pathname === '/r' && openDocNum === String(docNum));
  const admin = user?.role === 'admin' || user?.role === 'super_admin';

  const open = frame?.open ?? true;
  const narrow = frame?.narrow ?? false;
  // The sheet lies over the page: Escape closes it, and so does leaving for another flow.
  const closeSheet = () => {
    if (narrow) frame?.setOpen(false);
  };
  useEscapeStack(narrow && open, closeSheet);

  const startNewFlow = async () => {
    closeSheet();
    try {
      await release.current?.();
    } catch (error) {
      console.error('[NewFlow] cleanup error:', error);
    }
    router.push('/');
  };

  const confirmDelete = async () => {
    const docNum = pending;
    setPending(null);
    if (docNum === null || !deletable(docNum)) return;
    if (await data.remove(docNum)) {
      if (pathname === '/r' && openDocNum === String(docNum)) router.push('/');
    } else {
      toast({ variant: 'destructive', title: t('hsDeleteDocumentFailed') });
    }
  };

  const body = (
    <div data-documents-sidebar="" data-open={open} className="flex h-full w-60 flex-col border-r bg-background text-foreground">
      <div className="flex items-center justify-between px-3 py-3">
        <Logo height={45} style={{ width: 120, height: 'auto' }} />
        <SidebarToggle />
      </div>
      <div className="px-3 pb-2">
        <Button variant="outline" data-start-new-flow="" disabled={pathname === '/'} onClick={() => void startNewFlow()} className="w-full justify-start">
          <img src="/icons/start_new_flow.svg" alt="" width={16} height={16} />
          {t('hsStartNewFlow')}
        </Button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <Section name="materials" title={t('hsReferenceMaterials')}><div className="px-3">{materials}</div></Section>
        <Section name="history" title="Flow History">
          {data.docListFailed && (
            <div data-flow-history-failed="" className="mx-3 mb-2 flex flex-col items-start gap-1 text-xs text-neutral-500">
              <p>{t('hsFlowHistoryLoadFailed')}</p>
              <button type="button" data-flow-history-retry="" onClick={data.reloadDocuments} className="font-semibold underline">
                {t('capDocumentLoadRetry')}
              </button>
            </div>
          )}
          <ul data-flow-history="">
            {shownFlows.map((entry) => (
              <li key={entry.doc_num} data-flow-entry={entry.doc_num}
                className={cn('group/entry relative mx-2 rounded-md hover:bg-neutral-500/10', openDocNum === String(entry.doc_num) && 'bg-neutral-500/10')}>
                <Link href={documentUrl(entry.doc_num)} onClick={closeSheet} className="flex flex-col px-2 py-1.5 pr-8">
                  <span className="text-[11px] text-neutral-500">{sidebarDate(entry.timestamp)}</span>
                  <span data-flow-title="" className="truncate text-sm">{entry.doc_name}</span>
                </Link>
                <button type="button" aria-label={t('hsDeleteDocument')} data-flow-delete="" disabled={!deletable(entry.doc_num)} onClick={() => setPending(entry.doc_num)}
                  className="absolute right-1 top-1/2 -translate-y-1/2 rounded p-1 opacity-0 hover:text-red-500 focus:opacity-100 disabled:cursor-not-allowed disabled:text-neutral-400 group-hover/entry:opacity-100">
                  <DocumentTrashIcon width={14} height={14} />
                </button>
              </li>
            ))}
          </ul>
          {shownFlows.length < flows.length && (
            <button type="button" data-flow-history-more="" onClick={() => setFlowPages((n) => n + 1)}
              className="mx-4 mt-1 text-xs font-semibold text-neutral-500 hover:underline">
              {t('hsShowMoreFlows')}
            </button>
          )}
        </Section>
      </div>
      <div className="flex flex-col gap-1 border-t p-2">
        {admin && <Link href="/admin" data-admin-link="" className="rounded-md px-2 py-1.5 text-sm hover:bg-neutral-500/10">Admin Dashboard</Link>}
        <UserCard user={user} minutesLeft={data.minutesLeft} totalMinutes={data.totalMinutes} onClick={onToggleSettings} />
      </div>
      <OverlayDialog open={pending !== null} onOpenChange={(o) => !o && setPending(null)} label={t('hsDeleteFlowTitle')}>
        <h2 className="mb-2 text-lg font-semibold">{t('hsDeleteFlowTitle')}</h2>
        <p className="mb-4 whitespace-pre-line text-sm">{t('hsDeleteFlowDescription')}</p>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={() => setPending(null)}>Cancel</Button>
          <Button variant="destructive" data-confirm-delete="" onClick={() => void confirmDelete()}>Delete</Button>
        </div>
      </OverlayDialog>
    </div>
  );

  if (narrow) {
    return open ? (
      <>
        <div data-sidebar-scrim="" className="fixed inset-0 z-40 bg-black/50" onMouseDown={closeSheet} />
        <DialogFocus>
          <div data-sidebar-sheet="" role="dialog" aria-modal="true" className="fixed inset-y-0 left-0 z-40">{body}</div>
        </DialogFocus>
      </>
    ) : null;
  }
  return open ? body : null;
}
