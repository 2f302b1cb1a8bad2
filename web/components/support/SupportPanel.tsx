'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { cn } from '@/components/ui';
import type { SupportCategory, SupportInquiry } from '@/lib/api/types';
import type { UserProfile } from '@/lib/auth/user-profile';
import { useLanguage } from '@/lib/i18n';
import { fileInquiry, loadInquiries } from '@/lib/support/support-api';
import { AttachmentBox } from './AttachmentBox';
import { ImageViewer } from './ImageViewer';
import { SupportDetail } from './SupportDetail';
import { BackButton, Badges, buttonClass, CategoryChips, fieldClass, localTime, MAX_BODY, MAX_TITLE } from './support-labels';
import { pasteImagesInto, useAttachmentSet } from './use-attachment-set';

export interface SupportPanelProps {
  userData: UserProfile | null;
  /** Refreshes the unread count. */
  onUnreadChange: () => void;
}

type ListState = { kind: 'loading' } | { kind: 'failed' } | { kind: 'loaded'; items: SupportInquiry[] };

/** The Support category of the settings panel: the inquiry list, a new inquiry, and one inquiry's conversation. */
export function SupportPanel({ userData, onUnreadChange }: SupportPanelProps) {
  const { t, language } = useLanguage();
  const isSuperAdmin = userData?.role === 'super_admin';
  const [view, setView] = useState<'list' | 'new' | 'detail'>('list');
  const [list, setList] = useState<ListState>({ kind: 'loading' });
  const [openId, setOpenId] = useState<string | null>(null);
  const [detailKey, setDetailKey] = useState(0);
  const [viewerSrc, setViewerSrc] = useState<string | null>(null);
  const listRun = useRef(0);

  const reloadList = useCallback(async () => {
    const run = ++listRun.current;
    setList((current) => (current.kind === 'loaded' ? current : { kind: 'loading' }));
    try {
      const items = await loadInquiries();
      if (run === listRun.current) setList({ kind: 'loaded', items });
    } catch {
      if (run === listRun.current) setList({ kind: 'failed' });
    }
  }, []);
  useEffect(() => {
    setList({ kind: 'loading' });
    void reloadList();
  }, [reloadList]);

  const updateRow = useCallback((fresh: SupportInquiry) => {
    setList((current) => current.kind !== 'loaded' ? current : {
      kind: 'loaded',
      items: current.items.map((row) => row.id !== fresh.id ? row : {
        ...row, status: fresh.status, user_unread: fresh.user_unread ?? false, title: fresh.title, body: fresh.body,
        category: fresh.category, updated_at: fresh.updated_at,
      }),
    });
  }, []);

  const openDetail = (id: string) => {
    setOpenId(id);
    // A new key gives the detail a fresh state: no old detail, reply, photos, confirmation or edit.
    setDetailKey((k) => k + 1);
    setView('detail');
  };
  const closeViewer = useCallback(() => setViewerSrc(null), []);

  return (
    <div data-support-panel="" className="flex h-full flex-col gap-3 text-sm text-foreground">
      {view === 'list' && (
        <>
          <div className="flex items-center justify-between">
            <h2 className="text-base font-semibold">{t('ovSupportTitle')}</h2>
            <button type="button" data-support-new="" onClick={() => setView('new')} className={cn(buttonClass, 'bg-primary text-primary-foreground hover:bg-primary/90')}>
              {t('ovSupportNewInquiry')}
            </button>
          </div>
          {list.kind === 'loading' && <p data-support-loading="" className="text-muted-foreground">{t('ovSupportLoading')}</p>}
          {list.kind === 'failed' && <p data-support-error="" className="text-red-600 dark:text-red-400">{t('ovSupportErrLoad')}</p>}
          {list.kind === 'loaded' && list.items.length === 0 && (
            <p data-support-empty="" className="text-muted-foreground">{t(isSuperAdmin ? 'ovSupportListEmptyAdmin' : 'ovSupportListEmpty')}</p>
          )}
          {list.kind === 'loaded' && list.items.length > 0 && (
            <ul className="flex flex-col gap-1 overflow-y-auto">
              {list.items.map((row) => (
                <li key={row.id}>
                  <button type="button" data-support-row={row.id} onClick={() => openDetail(row.id)}
                    className="flex w-full flex-col gap-1 rounded-md bg-foreground/5 px-3 py-2 text-left hover:bg-foreground/10">
                    <span className="flex items-center gap-2">
                      <Badges category={row.category} status={row.status} />
                      {row.user_unread && !isSuperAdmin && (
                        <span data-support-unread="" title={t('ovSupportUnread')} className="h-2 w-2 rounded-full bg-red-500" />
                      )}
                      <span className="ml-auto text-[11px] text-muted-foreground">{localTime(row.created_at, language)}</span>
                    </span>
                    <span data-support-row-title="" className="truncate">{row.title}</span>
                    {isSuperAdmin && (
                      <span className="text-xs text-muted-foreground">{t('ovSupportAuthorLabel')}: {row.author.email}</span>
                    )}
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      {view === 'new' && (
        <NewInquiry
          onBack={() => setView('list')}
          onFiled={() => {
            setView('list');
            void reloadList();
          }}
          onOpenImage={setViewerSrc}
        />
      )}
      {view === 'detail' && openId !== null && (
        <SupportDetail key={detailKey} id={openId} userData={userData} onBack={() => setView('list')}
          onLoaded={(detail) => { updateRow(detail); onUnreadChange(); }}
          onListChanged={() => void reloadList()}
          onUnreadChange={onUnreadChange}
          onDeleted={() => { setView('list'); void reloadList(); onUnreadChange(); }}
          onOpenImage={setViewerSrc} />
      )}
      {viewerSrc && <ImageViewer src={viewerSrc} onClose={closeViewer} />}
    </div>
  );
}

function NewInquiry({ onBack, onFiled, onOpenImage }: { onBack: () => void; onFiled: () => void; onOpenImage: (src: string) => void }) {
  const { t, language } = useLanguage();
  const photos = useAttachmentSet();
  const [category, setCategory] = useState<SupportCategory>('usage');
  const [title, setTitle] = useState('');
  const [body, setBody] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);

  const submit = async () => {
    if (!title.trim() || !body.trim()) {
      setError(t('ovSupportErrRequired'));
      return;
    }
    setError(null);
    setSending(true);
    const ok = await fileInquiry({ title: title.trim(), body: body.trim(), category, imagePaths: photos.uploadedPaths(), lang: language });
    setSending(false);
    if (!ok) {
      setError(t('ovSupportErrSubmit'));
      return;
    }
    setTitle('');
    setBody('');
    setCategory('usage');
    photos.reset();
    onFiled();
  };

  return (
    <div data-support-new-form="" className="flex flex-col gap-3 overflow-y-auto">
      <BackButton onClick={onBack} />
      <h2 className="text-base font-semibold">{t('ovSupportNewInquiry')}</h2>
      <CategoryChips value={category} onChange={setCategory} t={t} />
      <label className="flex flex-col gap-1">
        <span className="text-xs text-muted-foreground">{t('ovSupportFieldTitle')}</span>
        <input data-support-title-field="" className={fieldClass} value={title} maxLength={MAX_TITLE}
          placeholder={t('ovSupportFieldTitlePh')} onChange={(e) => setTitle(e.target.value.slice(0, MAX_TITLE))} onPaste={pasteImagesInto(photos)} />
      </label>
      <label className="flex flex-col gap-1">
        <span className="text-xs text-muted-foreground">{t('ovSupportFieldBody')}</span>
        <textarea data-support-body-field="" className={fieldClass} rows={5} value={body} maxLength={MAX_BODY}
          placeholder={t('ovSupportFieldBodyPh')} onChange={(e) => setBody(e.target.value.slice(0, MAX_BODY))} onPaste={pasteImagesInto(photos)} />
      </label>
      <AttachmentBox set={photos} onOpenImage={onOpenImage} />
      {error && <p data-support-form-error="" className="text-xs text-red-600 dark:text-red-400">{error}</p>}
      <div className="flex gap-2">
        <button type="button" data-support-submit="" disabled={sending || photos.busy()} onClick={() => void submit()}
          className={cn(buttonClass, 'bg-primary text-primary-foreground hover:bg-primary/90')}>
          {t(sending ? 'ovSupportSubmitting' : 'ovSupportSubmit')}
        </button>
        <button type="button" onClick={onBack} className={cn(buttonClass, 'bg-foreground/10 hover:bg-foreground/15')}>{t('ovSupportCancel')}</button>
      </div>
    </div>
  );
}
