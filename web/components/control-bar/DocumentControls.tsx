'use client';

import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { createPortal } from 'react-dom';
import { OverlayDialog } from '@/components/ui/overlay-dialog';
import { Button, cn, DocumentTrashIcon } from '@/components/ui';
import type { DocumentEntry } from '@/lib/api';
import { historyTime } from '@/lib/document-history/document-dates';
import { useEscapeStack } from '@/lib/hooks/use-escape-stack';
import { useWindowedRows } from '@/lib/hooks/use-windowed-rows';
import { useLanguage } from '@/lib/i18n';
import { interactiveMarker, noDragMarker, popoverBoundsOf } from '@/lib/overlay/markers';
import { BarTooltip } from './BarTooltip';
import { POPOVER_EDGE_PX as EDGE } from './popover-bounds';

export interface DocumentControlsProps {
  transcriptionTitle: string;
  onTitleChange?: (title: string) => void;
  docList: readonly DocumentEntry[];
  onSelectDoc: (docNum: number) => void;
  onDeleteDoc: (docNum: number) => void;
  onStartNewFlow: () => void;
  isAudioRecording: boolean;
}

const WIDTH = 320;
const MAX_HEIGHT = 360;
// Every history row has this height, which lets the list draw only the rows in sight.
const ROW_HEIGHT = 40;

function TitleField({ title, onTitleChange }: { title: string; onTitleChange?: (title: string) => void }) {
  const { t } = useLanguage();
  const input = useRef<HTMLInputElement>(null);
  // A press anywhere outside leaves the field, also where the press starts a window drag.
  useEffect(() => {
    const leave = (event: PointerEvent) => {
      const field = input.current;
      if (field && document.activeElement === field && !field.contains(event.target as Node)) field.blur();
    };
    document.addEventListener('pointerdown', leave, true);
    return () => document.removeEventListener('pointerdown', leave, true);
  }, []);
  if (!onTitleChange) return <span data-title-text="" className="truncate">{title || t('cbUntitled')}</span>;
  return (
    <input ref={input} {...noDragMarker} data-title-field="" value={title} placeholder={t('cbUntitled')}
      onChange={(event) => onTitleChange(event.target.value)}
      onKeyDown={(event) => event.key === 'Enter' && event.currentTarget.blur()}
      className="min-w-0 flex-1 truncate rounded bg-transparent px-1 py-0.5 outline-none placeholder:text-neutral-500 focus:bg-white/10" />
  );
}

function DeleteConfirm({ open, onOpenChange, onConfirm }: { open: boolean; onOpenChange: (open: boolean) => void; onConfirm: () => void }) {
  const { t } = useLanguage();
  return (
    <OverlayDialog open={open} onOpenChange={onOpenChange} label={t('cbDeleteConfirmTitle')}>
      <h2 className="mb-2 text-lg font-semibold">{t('cbDeleteConfirmTitle')}</h2>
      <p className="mb-4 text-sm">{t('cbDeleteConfirmDesc')}</p>
      <div className="flex justify-end gap-2">
        <Button variant="outline" onClick={() => onOpenChange(false)}>{t('cbCancel')}</Button>
        <Button variant="destructive" data-confirm-delete="" onClick={() => { onOpenChange(false); onConfirm(); }}>{t('cbDelete')}</Button>
      </div>
    </OverlayDialog>
  );
}

/** Right-aligned above `anchor`, kept EDGE inside the window, or inside the fullscreen view's caption pane. */
function placeAbove(anchor: HTMLElement): CSSProperties {
  const box = anchor.getBoundingClientRect();
  const area = popoverBoundsOf(anchor)?.getBoundingClientRect() ?? new DOMRect(0, 0, window.innerWidth, window.innerHeight);
  const width = Math.max(0, Math.min(WIDTH, area.width - 2 * EDGE));
  const rightEdge = Math.min(area.right - EDGE, Math.max(area.left + EDGE + width, box.right));
  const available = Math.max(0, box.top - area.top - EDGE - EDGE);
  return {
    position: 'fixed', right: window.innerWidth - rightEdge, bottom: window.innerHeight - box.top + EDGE, width,
    maxHeight: Math.min(MAX_HEIGHT, available),
  };
}

/** The rows in sight of the pop-over's scrolling list; a long history draws no more than a short one. */
function HistoryRows({ docList, recording, maxHeight, onSelect, onDelete }: {
  docList: readonly DocumentEntry[];
  recording: boolean;
  maxHeight: CSSProperties['maxHeight'];
  onSelect: (docNum: number) => void;
  onDelete: (docNum: number) => void;
}) {
  const { t } = useLanguage();
  const rows = useWindowedRows(docList.length, ROW_HEIGHT, { viewportBeforeMeasure: typeof maxHeight === 'number' ? maxHeight : MAX_HEIGHT });
  return (
    <div ref={rows.ref} onScroll={rows.onScroll} data-doc-rows="" className="min-h-0 flex-1 overflow-y-auto">
      <div style={{ height: rows.total }}>
        <div style={{ transform: `translateY(${rows.offset}px)` }}>
          {docList.slice(rows.first, rows.end).map((entry) => (
            <div key={entry.doc_num} data-doc-row={entry.doc_num} style={{ height: ROW_HEIGHT }} className="flex items-center gap-1 rounded-md hover:bg-white/10">
              <button type="button" disabled={recording} className="flex min-w-0 flex-1 flex-col items-start px-2 py-1 text-left disabled:cursor-not-allowed"
                onClick={() => !recording && onSelect(entry.doc_num)}>
                <span data-doc-title="" className="w-full truncate">{entry.doc_name || t('cbUntitled')}</span>
                <span className="text-[10px] text-neutral-500">{historyTime(entry.timestamp)}</span>
              </button>
              <button type="button" data-doc-delete="" aria-label={t('cbDelete')} disabled={recording} onClick={() => onDelete(entry.doc_num)}
                className="rounded px-1.5 py-1 text-neutral-400 hover:text-red-400 disabled:cursor-not-allowed disabled:opacity-50">
                <DocumentTrashIcon width={12} height={12} />
              </button>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

function HistoryPopover(props: DocumentControlsProps) {
  const { t } = useLanguage();
  const { docList, isAudioRecording: recording } = props;
  const [open, setOpen] = useState(false);
  const [pending, setPending] = useState<number | null>(null);
  const [style, setStyle] = useState<CSSProperties>({});
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const confirming = pending !== null;

  useEscapeStack(open && !confirming, () => setOpen(false));
  useEffect(() => {
    if (!open || confirming) return;
    const outside = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!panel.current?.contains(target) && !button.current?.contains(target)) setOpen(false);
    };
    document.addEventListener('pointerdown', outside, true);
    return () => document.removeEventListener('pointerdown', outside, true);
  }, [open, confirming]);
  useEffect(() => {
    if (recording) setOpen(false);
  }, [recording]);

  const toggle = () => {
    if (!open && button.current) setStyle(placeAbove(button.current));
    setOpen(!open);
  };

  return (
    <>
      <BarTooltip text={t('cbDocListTip')}>
        <button ref={button} type="button" data-doc-list-button="" aria-label={t('cbDocList')} aria-expanded={open} disabled={recording} onClick={toggle}
          className="rounded-md px-1 py-1 hover:bg-white/10 disabled:cursor-not-allowed disabled:opacity-50">
          <svg width={14} height={14} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true"><path d="m18 15-6-6-6 6" /></svg>
        </button>
      </BarTooltip>
      {open && typeof document !== 'undefined' && createPortal(
        <div ref={panel} {...interactiveMarker} {...noDragMarker} data-doc-history="" style={style}
          className="z-50 flex flex-col rounded-xl bg-neutral-900 p-2 text-xs text-white shadow-xl">
          <div className="px-2 pb-1 font-semibold text-neutral-400">{t('cbHistory')}</div>
          <HistoryRows docList={docList} recording={recording} maxHeight={style.maxHeight}
            onSelect={(docNum) => {
              setOpen(false);
              props.onSelectDoc(docNum);
            }}
            onDelete={setPending} />
        </div>,
        document.body,
      )}
      <DeleteConfirm open={confirming} onOpenChange={(o) => !o && setPending(null)} onConfirm={() => pending !== null && props.onDeleteDoc(pending)} />
    </>
  );
}

function NewDocument({ recording, onStartNewFlow }: { recording: boolean; onStartNewFlow: () => void }) {
  const { t } = useLanguage();
  const [open, setOpen] = useState(false);
  return (
    <>
      <BarTooltip text={t('cbOpenNewDoc')}>
        <button type="button" data-new-doc="" aria-label={t('cbNewDoc')} onClick={() => setOpen(true)} className="rounded-md px-1 py-1 hover:bg-white/10">
          <svg width={14} height={14} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden="true"><path d="M12 5v14M5 12h14" /></svg>
        </button>
      </BarTooltip>
      <OverlayDialog open={open} onOpenChange={setOpen} label={t('cbNewDocConfirmTitle')}>
        <h2 className="mb-2 text-lg font-semibold">{t('cbNewDocConfirmTitle')}</h2>
        <p className="mb-4 text-sm">{recording ? t('cbNewDocConfirmRecording') : t('cbNewDocConfirmIdle')}</p>
        <div className="flex justify-end gap-2">
          <Button variant="outline" onClick={() => setOpen(false)}>{t('cbCancel')}</Button>
          {!recording && (
            <Button data-confirm-new-doc="" onClick={() => { setOpen(false); onStartNewFlow(); }}>{t('cbOpenNewDoc')}</Button>
          )}
        </div>
      </OverlayDialog>
    </>
  );
}

/** The control bar's document area: the title, the earlier documents and a new one. */
export function DocumentControls(props: DocumentControlsProps) {
  return (
    <div data-document-controls="" className={cn('flex min-w-0 flex-1 items-center gap-1')}>
      <TitleField title={props.transcriptionTitle} onTitleChange={props.onTitleChange} />
      {props.docList.length > 0 && <HistoryPopover {...props} />}
      <NewDocument recording={props.isAudioRecording} onStartNewFlow={props.onStartNewFlow} />
    </div>
  );
}
