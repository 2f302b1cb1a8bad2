'use client';

import { memo, useEffect, useRef, useState } from 'react';
import type { InterpretationEntry, TranscriptionEntry } from '@/lib/session-events/transcript-model';
import { useLanguage } from '@/lib/i18n';
import { bubbleSide, INITIAL_WINDOW, selectCaptions, WINDOW_GROWTH, type BubbleSide, type CaptionItem } from './caption-layout';
import { CAPTION_INDEX_ATTR } from './CaptionBubble';
import type { DocumentLoad } from '@/lib/session/session-store';
import { DocumentLoadNotice } from './DocumentLoadNotice';
import { StartHint } from './StartHint';
import { useListFollow } from './use-list-follow';
import { useTyping } from './use-typing';

export const PENDING_DOTS = ['.', '..', '...', '..', '.'] as const;
export const DOTS_STEP_MS = 300;
const WIDE_SCREEN_PX = 768;
/** Whether a caption with text lies below index `end`. */
function hasTextBefore(transcripts: readonly TranscriptionEntry[], end: number): boolean {
  for (let i = end - 1; i >= 0; i--) if (transcripts[i] && transcripts[i].text.trim() !== '') return true;
  return false;
}

export interface CaptionListProps {
  transcriptionArray: readonly TranscriptionEntry[];
  interpretationArray: readonly InterpretationEntry[];
  interpretationVersion: number;
  textFontSize: number;
  selectedIndex: number | null;
  onItemClick: (index: number) => void;
  inputLangCode?: string;
  outputLangCode?: string;
  /** The open document's stored segments, while they are not in. */
  documentLoad?: DocumentLoad;
  onDocumentLoadRetry?: () => void;
}

/** The list's height follows the window: less room for the page around it on narrow screens. */
export function useListHeight(): number {
  const measure = () => window.innerHeight - (window.innerWidth >= WIDE_SCREEN_PX ? 250 : 280);
  const [height, setHeight] = useState(measure);
  useEffect(() => {
    const onResize = () => setHeight(measure());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return height;
}

/** One step of the waiting dots per 300 ms, while some caption waits for its interpretation. */
function useDotsStep(active: boolean): number {
  const [step, setStep] = useState(0);
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => setStep((n) => (n + 1) % PENDING_DOTS.length), DOTS_STEP_MS);
    return () => clearInterval(timer);
  }, [active]);
  return step;
}

interface ListItemProps {
  item: CaptionItem;
  side: BubbleSide;
  fontSize: number;
  selected: boolean;
  /** The waiting dots, or null when the caption shows none. */
  dots: string | null;
  onClick: (index: number) => void;
}

function interpretationLine(item: CaptionItem): { text: string; cursor: boolean } | null {
  if (item.interpretation === null) return null;
  if (!item.typing) return { text: item.interpretation, cursor: false };
  return item.typedLength === 0 ? null : { text: item.interpretation.slice(0, item.typedLength), cursor: true };
}

// Remote texts are React text children only, never markup.
function ListItemView({ item, side, fontSize, selected, dots, onClick }: ListItemProps) {
  const right = side === 'right';
  const small = Math.round(0.8 * fontSize);
  const line = interpretationLine(item);
  return (
    <li {...{ [CAPTION_INDEX_ATTR]: item.index }} data-side={side} className={`flex ${right ? 'justify-end' : 'justify-start'}`}>
      <div
        data-caption-item=""
        data-selected={selected ? '' : undefined}
        onClick={() => onClick(item.index)}
        className={`max-w-[85%] cursor-pointer select-text rounded-2xl px-3 py-2 ${right ? 'bg-blue-500/15' : 'bg-neutral-500/10'} ${selected ? 'ring-2 ring-blue-500' : ''}`}
      >
        <div data-transcript="" style={{ fontSize: small, lineHeight: `${Math.round(0.8 * fontSize * 1.6)}px` }} className="whitespace-pre-wrap break-words text-neutral-500">
          {item.transcript}
        </div>
        {line !== null && (
          <div data-interpretation="" style={{ fontSize, lineHeight: `${Math.round(fontSize * 1.6)}px` }} className="whitespace-pre-wrap break-words">
            {line.text}
            {line.cursor && <span aria-hidden className="ml-0.5 animate-pulse">█</span>}
          </div>
        )}
        {dots !== null && <div data-pending-dots="" style={{ fontSize }}>{dots}</div>}
      </div>
    </li>
  );
}

const ListItem = memo(ListItemView, (a, b) => {
  const x = a.item;
  const y = b.item;
  return x.index === y.index && x.transcript === y.transcript && x.interpretation === y.interpretation
    && x.typedLength === y.typedLength && x.typing === y.typing && a.side === b.side && a.fontSize === b.fontSize
    && a.selected === b.selected && a.dots === b.dots && a.onClick === b.onClick;
});

/** The browser layout's captions, newest at the bottom: the newest pages of them, earlier ones on request. */
export function CaptionList(props: CaptionListProps) {
  const { t } = useLanguage();
  const { transcriptionArray: transcripts, interpretationArray: interpretations, interpretationVersion: version, textFontSize: fontSize, selectedIndex } = props;
  const container = useRef<HTMLDivElement>(null);
  const height = useListHeight();
  const typing = useTyping(transcripts, interpretations, version);
  // As many transcript indexes as the overlay draws, more on each "earlier" click: a reopened
  // document may hold tens of thousands, and drawing them all holds the page for seconds.
  const [windowSize, setWindowSize] = useState(INITIAL_WINDOW);
  const empty = transcripts.length === 0;
  useEffect(() => {
    if (empty) setWindowSize(INITIAL_WINDOW);
  }, [empty]);
  const drawnFrom = Math.max(0, transcripts.length - windowSize);
  const items = selectCaptions(transcripts, interpretations, transcripts.length - drawnFrom, typing);
  const earlier = drawnFrom > 0 && hasTextBefore(transcripts, drawnFrom);
  const follow = useListFollow(container, { fontSize, version, length: transcripts.length, typing: typing.size > 0 });
  const waiting = (item: CaptionItem, position: number) => item.interpretation === null && position < items.length - 1;
  const dotsStep = useDotsStep(items.some(waiting));

  // By its entry: when the oldest captions give way the selected one's index moves, and that is no new selection.
  const selectedEntry = selectedIndex === null ? null : transcripts[selectedIndex];
  useEffect(() => {
    if (selectedIndex === null) return;
    const el = container.current?.querySelector(`[${CAPTION_INDEX_ATTR}="${selectedIndex}"]`);
    const nearEnd = selectedIndex >= transcripts.length - 2;
    el?.scrollIntoView?.({ behavior: 'smooth', block: nearEnd ? 'end' : 'start' });
  }, [selectedEntry]); // eslint-disable-line react-hooks/exhaustive-deps -- only a new selection scrolls

  return (
    <div className="relative">
      <div ref={container} data-caption-list="" onScroll={follow.onScroll} className="overflow-y-auto" style={{ height }}>
        {items.length === 0 && props.documentLoad && props.documentLoad !== 'none' ? (
          <DocumentLoadNotice load={props.documentLoad} onRetry={props.onDocumentLoadRetry} className="text-neutral-500" />
        ) : items.length === 0 ? (
          <StartHint word="Rec" className="text-neutral-500" />
        ) : (
          <>
            {props.documentLoad === 'failed' && (
              <DocumentLoadNotice load="failed" onRetry={props.onDocumentLoadRetry} className="text-neutral-500" />
            )}
            {earlier && (
              <div className="flex justify-center py-2">
                <button type="button" data-captions-earlier="" onClick={() => setWindowSize((n) => n + WINDOW_GROWTH)}
                  className="rounded-full bg-neutral-500/10 px-3 py-1 text-xs font-semibold text-neutral-500 hover:bg-neutral-500/20">
                  {t('capShowEarlier')}
                </button>
              </div>
            )}
            <ul className="flex flex-col gap-3 px-4" style={{ paddingBottom: 64 }}>
              {items.map((item, position) => (
                <ListItem
                  key={item.index}
                  item={item}
                  side={bubbleSide(item.lang, props.inputLangCode, props.outputLangCode)}
                  fontSize={fontSize}
                  selected={item.index === selectedIndex}
                  dots={waiting(item, position) ? PENDING_DOTS[dotsStep] : null}
                  onClick={props.onItemClick}
                />
              ))}
            </ul>
          </>
        )}
      </div>
      {follow.showJump && (
        <button
          type="button"
          aria-label={t('hsScrollToBottom')}
          title={t('hsScrollToBottom')}
          onClick={follow.jumpToBottom}
          className="absolute bottom-4 left-1/2 flex h-9 w-9 -translate-x-1/2 items-center justify-center rounded-full bg-neutral-800 text-white shadow"
        >
          ↓
        </button>
      )}
    </div>
  );
}
