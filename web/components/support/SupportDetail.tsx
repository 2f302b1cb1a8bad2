'use client';

import { useCallback, useEffect, useRef, useState } from 'react';
import { cn } from '@/components/ui';
import type { SupportCategory, SupportImage, SupportInquiryDetail } from '@/lib/api/types';
import type { UserProfile } from '@/lib/auth/user-profile';
import { useLanguage } from '@/lib/i18n';
import { addComment, changeInquiry, deleteComment, deleteInquiry, loadInquiry } from '@/lib/support/support-api';
import { AttachmentBox } from './AttachmentBox';
import { BackButton, Badges, buttonClass, CategoryChips, fieldClass, localTime, MAX_BODY, MAX_TITLE } from './support-labels';
import { pasteImagesInto, useAttachmentSet } from './use-attachment-set';

interface DetailProps {
  id: string;
  userData: UserProfile | null;
  onBack: () => void;
  /** The detail arrived: its row takes the fresh fields and the unread count is asked again. */
  onLoaded: (detail: SupportInquiryDetail) => void;
  onListChanged: () => void;
  onUnreadChange: () => void;
  onDeleted: () => void;
  onOpenImage: (src: string) => void;
}

function Photos({ images, size, onOpen }: { images: SupportImage[] | undefined; size: string; onOpen: (src: string) => void }) {
  const shown = (images ?? []).filter((i) => i.url);
  if (shown.length === 0) return null;
  return (
    <div className="mt-2 flex flex-wrap gap-2">
      {shown.map((image) => (
        <img key={image.path + image.url} src={image.url} alt="" data-support-photo="" onClick={() => onOpen(image.url!)}
          className={cn('cursor-pointer rounded object-cover', size)} />
      ))}
    </div>
  );
}

/** One inquiry with its conversation, the role's actions and the reply area. */
export function SupportDetail({ id, userData, onBack, onLoaded, onListChanged, onUnreadChange, onDeleted, onOpenImage }: DetailProps) {
  const { t, language } = useLanguage();
  const isSuperAdmin = userData?.role === 'super_admin';
  const owns = (email: string) => !!userData?.email && email === userData.email;
  const [detail, setDetail] = useState<SupportInquiryDetail | null>(null);
  const [loading, setLoading] = useState(true);
  const [failed, setFailed] = useState(false);
  const [reply, setReply] = useState('');
  const [sending, setSending] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [editing, setEditing] = useState(false);
  const [edit, setEdit] = useState<{ category: SupportCategory; title: string; body: string }>({ category: 'usage', title: '', body: '' });
  const [editError, setEditError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const replyPhotos = useAttachmentSet();
  const loaded = useRef(onLoaded);
  loaded.current = onLoaded;

  const reload = useCallback(async () => {
    setLoading(true);
    try {
      const fresh = await loadInquiry(id);
      setDetail(fresh);
      setFailed(false);
      loaded.current(fresh);
    } catch {
      setFailed(true);
    } finally {
      setLoading(false);
    }
  }, [id]);
  useEffect(() => {
    void reload();
  }, [reload]);

  const setStatus = async (status: 'open' | 'closed') => {
    if (!(await changeInquiry(id, { status }))) return;
    await reload();
    onListChanged();
    onUnreadChange();
  };
  const saveEdit = async () => {
    setBusy(true);
    const ok = await changeInquiry(id, { title: edit.title.trim(), body: edit.body.trim(), category: edit.category });
    setBusy(false);
    if (!ok) {
      setEditError(t('ovSupportErrSubmit'));
      return;
    }
    setEditing(false);
    await reload();
    onListChanged();
  };
  const removeInquiry = async () => {
    if (!(await deleteInquiry(id))) return;
    setConfirmDelete(false);
    onDeleted();
  };
  const send = async () => {
    setSending(true);
    const ok = await addComment(id, { body: reply.trim(), imagePaths: replyPhotos.uploadedPaths() });
    setSending(false);
    if (!ok) return;
    setReply('');
    replyPhotos.reset();
    await reload();
    onUnreadChange();
  };
  const removeComment = async (commentId: string) => {
    if (await deleteComment(id, commentId)) await reload();
  };

  const body = () => {
    if (!detail && loading) return <p data-support-loading="" className="text-muted-foreground">{t('ovSupportLoading')}</p>;
    if (failed || !detail) return <p data-support-error="" className="text-red-600 dark:text-red-400">{t('ovSupportErrLoad')}</p>;
    const mine = owns(detail.author.email);
    const staffReplied = detail.comments.some((c) => c.is_admin_reply);
    return (
      <>
        <div data-support-detail={detail.id} className="rounded-md bg-foreground/5 p-3">
          <div className="flex items-center gap-2">
            <Badges category={detail.category} status={detail.status} />
            <span className="ml-auto text-[11px] text-muted-foreground">{localTime(detail.created_at, language)}</span>
          </div>
          {editing ? (
            <div data-support-edit="" className="mt-2 flex flex-col gap-2">
              <CategoryChips value={edit.category} onChange={(category) => setEdit({ ...edit, category })} t={t} />
              <input data-support-title-field="" className={fieldClass} value={edit.title} maxLength={MAX_TITLE}
                placeholder={t('ovSupportFieldTitlePh')} onChange={(e) => setEdit({ ...edit, title: e.target.value.slice(0, MAX_TITLE) })} />
              <textarea data-support-body-field="" className={fieldClass} rows={5} value={edit.body} maxLength={MAX_BODY}
                placeholder={t('ovSupportFieldBodyPh')} onChange={(e) => setEdit({ ...edit, body: e.target.value.slice(0, MAX_BODY) })} />
              {editError && <p data-support-form-error="" className="text-xs text-red-600 dark:text-red-400">{editError}</p>}
              <div className="flex gap-2">
                <button type="button" data-support-save="" disabled={busy || !edit.title.trim() || !edit.body.trim()}
                  onClick={() => void saveEdit()} className={cn(buttonClass, 'bg-primary text-primary-foreground')}>{t('ovSupportEditSave')}</button>
                <button type="button" onClick={() => setEditing(false)} className={cn(buttonClass, 'bg-foreground/10')}>{t('ovSupportCancel')}</button>
              </div>
            </div>
          ) : (
            <>
              <h3 data-support-detail-title="" className="mt-2 font-semibold">{detail.title}</h3>
              {isSuperAdmin && <p className="text-xs text-muted-foreground">{t('ovSupportAuthorLabel')}: {detail.author.email}</p>}
              <p data-support-detail-body="" className="mt-1 whitespace-pre-wrap break-words text-foreground/80">{detail.body}</p>
              <Photos images={detail.images} size="h-16 w-16" onOpen={onOpenImage} />
              <div className="mt-3 flex flex-wrap gap-2 text-xs">
                {isSuperAdmin && detail.status !== 'closed' && (
                  <button type="button" data-support-close="" onClick={() => void setStatus('closed')} className={cn(buttonClass, 'bg-foreground/10')}>{t('ovSupportMarkClosed')}</button>
                )}
                {isSuperAdmin && detail.status === 'closed' && (
                  <button type="button" data-support-reopen="" onClick={() => void setStatus('open')} className={cn(buttonClass, 'bg-foreground/10')}>{t('ovSupportReopen')}</button>
                )}
                {mine && !staffReplied && (
                  <button type="button" data-support-edit-button="" className={cn(buttonClass, 'bg-foreground/10')} onClick={() => {
                    setEdit({ category: detail.category, title: detail.title, body: detail.body });
                    setEditError(null);
                    setEditing(true);
                  }}>{t('ovSupportEdit')}</button>
                )}
                {(isSuperAdmin || mine) && !confirmDelete && (
                  <button type="button" data-support-delete-inquiry="" onClick={() => setConfirmDelete(true)} className={cn(buttonClass, 'bg-foreground/10 text-red-600 dark:text-red-300')}>{t('ovSupportDeleteInquiry')}</button>
                )}
                {confirmDelete && (
                  <span data-support-confirm-delete="" className="flex items-center gap-2">
                    {t('ovSupportConfirmDelete')}
                    <button type="button" data-support-confirm="" onClick={() => void removeInquiry()} className={cn(buttonClass, 'bg-red-600 text-white')}>{t('ovSupportDelete')}</button>
                    <button type="button" onClick={() => setConfirmDelete(false)} className={cn(buttonClass, 'bg-foreground/10')}>{t('ovSupportCancel')}</button>
                  </span>
                )}
              </div>
            </>
          )}
        </div>
        <ol className="flex flex-col gap-2">
          {detail.comments.map((c) => (
            <li key={c.id} data-support-comment={c.id} data-staff={c.is_admin_reply || undefined}
              className={cn('rounded-md border p-2', c.is_admin_reply ? 'border-sky-400/50 bg-sky-400/10' : 'border-border')}>
              <div className="flex items-center gap-2 text-xs">
                {c.is_admin_reply ? (
                  <span data-support-badge="staff" className="rounded bg-sky-500/30 px-1.5">{t('ovSupportAdminBadge')}</span>
                ) : owns(c.author.email) ? (
                  <span data-support-badge="me" className="rounded bg-foreground/15 px-1.5">{t('ovSupportMeBadge')}</span>
                ) : null}
                <span>{c.author.nickname || c.author.email}</span>
                <span className="text-muted-foreground">{localTime(c.created_at, language)}</span>
                {(isSuperAdmin || owns(c.author.email)) && (
                  <button type="button" data-support-delete-comment="" title={t('ovSupportDelete')} aria-label={t('ovSupportDelete')}
                    onClick={() => void removeComment(c.id)} className="ml-auto text-muted-foreground hover:text-red-500">✕</button>
                )}
              </div>
              <p data-support-comment-body="" className="mt-1 whitespace-pre-wrap break-words">{c.body}</p>
              <Photos images={c.images} size="h-14 w-14" onOpen={onOpenImage} />
            </li>
          ))}
        </ol>
        <div className="flex flex-col gap-2">
          <textarea data-support-reply-field="" className={fieldClass} rows={3} value={reply} maxLength={MAX_BODY}
            placeholder={t(isSuperAdmin ? 'ovSupportReplyPh' : 'ovSupportFollowUpPh')}
            onChange={(e) => setReply(e.target.value.slice(0, MAX_BODY))} onPaste={pasteImagesInto(replyPhotos)} />
          <AttachmentBox set={replyPhotos} onOpenImage={onOpenImage} />
          <button type="button" data-support-send="" disabled={sending || replyPhotos.busy() || !reply.trim()}
            onClick={() => void send()} className={cn(buttonClass, 'self-end bg-primary text-primary-foreground')}>
            {t(sending ? 'ovSupportSending' : 'ovSupportSend')}
          </button>
        </div>
      </>
    );
  };

  return (
    <div data-support-detail-view="" className="flex flex-col gap-3 overflow-y-auto">
      <BackButton onClick={onBack} />
      {body()}
    </div>
  );
}
