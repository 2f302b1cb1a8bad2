'use client';

import { useRef, useState } from 'react';
import { cn } from '@/components/ui';
import { useLanguage } from '@/lib/i18n';
import type { AttachmentSet } from '@/lib/support/attachments';
import { imageFilesOf } from './use-attachment-set';

const PaperClip = () => (
  <svg width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" aria-hidden>
    <path d="m21.4 11.6-9.2 9.2a6 6 0 0 1-8.5-8.5l9.2-9.2a4 4 0 0 1 5.7 5.7l-9.2 9.2a2 2 0 0 1-2.8-2.8l8.5-8.5" />
  </svg>
);

/** Where photos are chosen, pasted or dropped, with their thumbnails. */
export function AttachmentBox({ set, onOpenImage }: { set: AttachmentSet; onOpenImage: (src: string) => void }) {
  const { t } = useLanguage();
  const chooser = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);
  const { items, tooMany, refused } = set.get();
  return (
    <div data-support-attachments="" tabIndex={0}
      className={cn('rounded-md border border-dashed border-border p-2 outline-none', dragging && 'border-sky-400 bg-sky-400/10')}
      onPaste={(e) => {
        const files = imageFilesOf(e.clipboardData);
        if (files.length === 0) return;
        e.preventDefault();
        void set.add(files);
      }}
      onDragOver={(e) => { e.preventDefault(); setDragging(true); }}
      onDragLeave={() => setDragging(false)}
      onDrop={(e) => {
        e.preventDefault();
        setDragging(false);
        void set.add(imageFilesOf(e.dataTransfer));
      }}>
      <div className="flex items-center gap-2 text-xs text-muted-foreground">
        <button type="button" data-support-attach="" onClick={() => chooser.current?.click()}
          className="flex items-center gap-1 rounded px-2 py-1 text-foreground/80 hover:bg-foreground/10">
          <PaperClip />
          {t('ovSupportAttach')}
        </button>
        <span>{t('ovSupportAttachHint')}</span>
        <input ref={chooser} type="file" accept="image/*" multiple hidden data-support-file-input=""
          onChange={(e) => {
            const files = [...(e.target.files ?? [])];
            e.target.value = '';
            void set.add(files);
          }} />
      </div>
      {tooMany && <p data-support-too-many="" className="mt-1 text-xs text-amber-700 dark:text-amber-400">{t('ovSupportMaxImages')}</p>}
      {refused && <p data-support-photo-refused="" className="mt-1 text-xs text-amber-700 dark:text-amber-400">{t('ovSupportPhotoRefused')}</p>}
      {items.length > 0 && (
        <div className="mt-2 flex flex-wrap gap-2">
          {items.map((a) => (
            <div key={a.id} className="relative" data-support-thumb="" data-uploading={a.uploading || undefined} data-error={a.error || undefined}>
              <img src={a.previewUrl} alt="" onClick={() => onOpenImage(a.previewUrl)}
                className={cn('h-14 w-14 cursor-pointer rounded object-cover', a.uploading && 'opacity-50', a.error && 'ring-2 ring-red-500')} />
              <button type="button" aria-label={t('ovSupportDelete')} onClick={() => set.remove(a.id)}
                className="absolute -right-1 -top-1 h-4 w-4 rounded-full bg-black/80 text-[10px] leading-4 text-white">
                ✕
              </button>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
