'use client';

import { useTheme } from 'next-themes';
import { useCallback, useEffect, useRef, useState } from 'react';
import { Button, CopyPopover, GlobeIcon, SpinnerIcon } from '@/components/ui';
import { writePreference } from '@/lib/overlay/display-preferences';
import { readItem } from '@/lib/overlay/overlay-storage';
import { useLanguage } from '@/lib/i18n';
import { languageDisplayName } from '@/lib/i18n/language-names';
import type { ShareSource } from '@/lib/share/share-source';
import { INITIAL_TYPING, isTyping, noticeChanges, shownTranslation, TYPING_TICK_MS, typingTick, type TypingState } from '@/lib/share/typing';
import { lineIndices } from '@/lib/share/viewer-model';
import {
  initialViewerLanguage, stepViewerFont, VIEWER_COPY_CHOICES, VIEWER_LANGUAGES, viewerCopyText, viewerFontSizeOf, viewerTextStyles,
  type ViewerLanguageCode,
} from '@/lib/share/viewer-preferences';
import { useShareSession } from './use-share-session';

const FONT_SIZE_KEY = 'lc_text_font_size';
// How near the bottom a scroll of the user keeps following, and how long our own scroll is ours.
const FOLLOW_DISTANCE = 100;
const OWN_SCROLL_MS = 50;
const COPIED_MS = 2000;

function ThemeToggle() {
  const { t } = useLanguage();
  const { resolvedTheme, setTheme } = useTheme();
  const dark = resolvedTheme === 'dark';
  return (
    <Button variant="ghost" size="icon" aria-label={t('mcToggleDarkMode')} title={t('mcToggleDarkMode')} onClick={() => setTheme(dark ? 'light' : 'dark')}>
      {dark ? '☾' : '☀'}
    </Button>
  );
}

/** The live view of one share: the stored lines, then each line as the interpretation service publishes it. */
export function LiveShareView({ shareCode, source }: { shareCode: string; source: ShareSource }) {
  const { t, language: uiLanguage } = useLanguage();
  const session = useShareSession(shareCode, source);
  const { model } = session;
  const [code, setCode] = useState<ViewerLanguageCode>(() => initialViewerLanguage(typeof navigator === 'undefined' ? undefined : navigator.language));
  const [fontSize, setFontSize] = useState(() => viewerFontSizeOf(readItem(FONT_SIZE_KEY)));
  const [typing, setTyping] = useState<TypingState>(INITIAL_TYPING);
  const [following, setFollowing] = useState(true);
  const [highlighted, setHighlighted] = useState<number | null>(null);
  const list = useRef<HTMLDivElement>(null);
  const ownScrollUntil = useRef(0);
  const modelRef = useRef(model);
  modelRef.current = model;

  useEffect(() => setTyping((s) => noticeChanges(s, model, code)), [model, code]);
  const typingNow = isTyping(typing);
  useEffect(() => {
    if (!typingNow) return;
    const timer = setInterval(() => setTyping((s) => typingTick(s, modelRef.current, code)), TYPING_TICK_MS);
    return () => clearInterval(timer);
  }, [typingNow, code]);

  const scrollToBottom = useCallback(() => {
    const el = list.current;
    if (!el || el.scrollHeight - el.scrollTop - el.clientHeight <= 5) return;
    ownScrollUntil.current = Date.now() + OWN_SCROLL_MS;
    el.scrollTo({ top: el.scrollHeight, behavior: 'smooth' });
  }, []);
  useEffect(() => {
    if (following) scrollToBottom();
  }, [model, typing, following, scrollToBottom]);

  const changeFont = (size: number) => {
    setFontSize(size);
    writePreference(FONT_SIZE_KEY, size);
  };

  const tools = (
    <>
      <ThemeToggle />
      <CopyPopover marker="data-viewer-copy" choices={VIEWER_COPY_CHOICES} initialChoice="all"
        textOf={(choice) => viewerCopyText(choice, model, code)} failedText="scCopyFailed" copiedMs={COPIED_MS} lockedWhileCopied />
    </>
  );
  const indices = lineIndices(model);
  const styles = viewerTextStyles(fontSize);
  const pending = model.pending;

  if (session.loading) {
    return (
      <div role="status" data-share-connecting="" className="flex h-screen flex-col items-center justify-center gap-3">
        <SpinnerIcon className="h-6 w-6 animate-spin opacity-60" />
        <p className="text-sm text-neutral-500">{t('scConnecting')}</p>
      </div>
    );
  }

  return (
    <div data-live-share="" className="flex h-screen flex-col bg-white text-neutral-900 dark:bg-neutral-950 dark:text-neutral-100">
      <header className="flex flex-wrap items-center gap-2 border-b px-4 py-2">
        {/* On narrow screens the name takes a row of its own with the tools beside it, and the
            font size and language go below; the name gives way first, the controls never. */}
        <div className="flex min-w-0 basis-full items-center gap-2 md:flex-1 md:basis-0">
          <h1 data-share-doc-name="" className="min-w-0 truncate text-lg font-semibold">{session.docName}</h1>
          {session.connected && (
            <span data-share-live="" className="flex shrink-0 items-center gap-1 rounded-full bg-red-500 px-2 py-0.5 text-xs font-semibold text-white">
              <span className="h-1.5 w-1.5 animate-pulse rounded-full bg-white" />
              Live
            </span>
          )}
          <div className="ml-auto flex shrink-0 items-center gap-1 md:hidden">{tools}</div>
        </div>
        <div className="hidden shrink-0 items-center gap-2 md:flex">{tools}</div>
        <div className="flex shrink-0 items-center gap-1" data-font-stepper="">
          <Button variant="ghost" size="icon" aria-label={t('mcDecreaseFont')} title={t('mcDecreaseFont')} onClick={() => changeFont(stepViewerFont(fontSize, -1))}>-</Button>
          <span data-font-size="" className="w-6 text-center text-sm tabular-nums">{fontSize}</span>
          <Button variant="ghost" size="icon" aria-label={t('mcIncreaseFont')} title={t('mcIncreaseFont')} onClick={() => changeFont(stepViewerFont(fontSize, 1))}>+</Button>
        </div>
        <label className="flex shrink-0 items-center gap-1">
          <GlobeIcon className="h-4 w-4" />
          <select data-share-language="" value={code} onChange={(e) => setCode(e.target.value as ViewerLanguageCode)}
            className="rounded-md border bg-transparent px-2 py-1 text-sm">
            {VIEWER_LANGUAGES.map((l) => (
              <option key={l.code} value={l.code}>{languageDisplayName(l.name, uiLanguage)}</option>
            ))}
          </select>
        </label>
      </header>
      <div
        ref={list}
        data-share-lines=""
        className="relative min-h-0 flex-1 overflow-y-auto px-4 py-3"
        onScroll={() => {
          const el = list.current;
          if (!el || Date.now() < ownScrollUntil.current) return;
          setFollowing(el.scrollHeight - el.scrollTop - el.clientHeight < FOLLOW_DISTANCE);
        }}
      >
        {indices.length === 0 && !pending && (
          <div data-share-empty="" className="flex h-full flex-col items-center justify-center text-center text-neutral-500">
            <p>{t('scNoTranscription')}</p>
            <p className="text-sm">{t('scContentRealtime')}</p>
          </div>
        )}
        {indices.map((i, position) => {
          const translation = shownTranslation(typing, model, code, i);
          return (
            <div
              key={i}
              data-share-line={i}
              data-typing={typing.typing[i] !== undefined ? '' : undefined}
              className={`mb-3 cursor-pointer rounded-md px-2 py-1 ${highlighted === i ? 'bg-pink-100 dark:bg-pink-900/40' : ''}`}
              onClick={(event) => {
                if (highlighted === i) return setHighlighted(null);
                setHighlighted(i);
                event.currentTarget.scrollIntoView?.({ behavior: 'smooth', block: position >= indices.length - 2 ? 'end' : 'start' });
              }}
            >
              <p data-share-original="" className="text-neutral-500" style={styles.original}>{model.lines[i].text}</p>
              {translation !== null && (
                <p data-share-translation="" className="text-neutral-900 dark:text-neutral-100" style={styles.translation}>{translation}</p>
              )}
            </div>
          );
        })}
        {pending && (
          <p data-share-pending="" className="italic opacity-60" style={styles.original}>{pending.text}</p>
        )}
      </div>
      {!following && indices.length > 0 && (
        <button
          type="button"
          data-share-scroll-down=""
          className="fixed bottom-16 right-6 rounded-full shadow"
          onClick={() => {
            setFollowing(true);
            scrollToBottom();
          }}
        >
          <img src="/icons/down_button.svg" width={36} height={36} alt="Scroll to bottom" />
        </button>
      )}
      <footer className="flex items-center justify-between border-t px-4 py-2 text-xs text-neutral-500">
        <span>
          {t('shareCodeColonLabel')} <span data-share-code="" className="font-mono">{shareCode}</span>
        </span>
        <span data-share-connection={session.connected ? 'connected' : 'connecting'} className="flex items-center gap-1">
          <span className={`h-2 w-2 rounded-full ${session.connected ? 'bg-green-500' : 'animate-pulse bg-neutral-400'}`} />
          {session.connected ? t('scConnected') : t('scConnecting')}
        </span>
      </footer>
    </div>
  );
}
