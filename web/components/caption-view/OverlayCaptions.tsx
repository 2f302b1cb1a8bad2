'use client';

import { useMemo, useRef } from 'react';
import { interactiveMarker } from '@/lib/overlay/markers';
import { useLanguage } from '@/lib/i18n';
import { CaptionBubble } from './CaptionBubble';
import { bubbleSide, fontMetrics, selectCaptions } from './caption-layout';
import { startCaptionDrag } from './caption-drag';
import { CaptionControls } from './CaptionControls';
import type { CaptionAlign } from '@/lib/overlay/display-preferences';
import { HintLine } from './HintLine';
import type { OverlayCaptionsProps } from './overlay-captions-props';
import { useHintRoom } from './hint-room';
import { PANEL_BOTTOM_ROOM, usePanelSize } from './panel-size';
import { ResizeHandles } from './ResizeHandles';
import { DocumentLoadNotice } from './DocumentLoadNotice';
import { StartHint } from './StartHint';
import { useCaptionScroll } from './use-caption-scroll';
import { useTyping } from './use-typing';
import { useZoomFactor } from './zoom';

export type { OverlayCaptionsProps };

const FLOATING_BOTTOM_PX = 128;

// Against an edge the panel keeps to its pane even when the pane is narrower than the panel's
// width: at the right it would otherwise reach over the divider into the mirror.
function floatingPlacement(align: CaptionAlign, width: number): React.CSSProperties {
  const base: React.CSSProperties = { position: 'fixed', bottom: FLOATING_BOTTOM_PX };
  if (align === 'left') return { ...base, left: 0, width, maxWidth: '100%' };
  if (align === 'right') return { ...base, right: 0, width, maxWidth: '100%' };
  return { ...base, left: 0, right: 0, marginInline: 'auto', maxWidth: width };
}

/** The overlay's caption panel: bilingual bubbles of the newest captions, typed as they arrive. */
export function OverlayCaptions(props: OverlayCaptionsProps) {
  const { t } = useLanguage();
  const { transcriptionArray: transcripts, interpretationArray: interpretations, interpretationVersion: version, inFlow } = props;
  const container = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const hintRoom = useHintRoom(container, list);
  const [panel, setPanelWidth] = usePanelSize();
  const zoom = useZoomFactor();
  const typing = useTyping(transcripts, interpretations, version);
  const scroll = useCaptionScroll(container, list, transcripts.length, version, panel.height);
  const metrics = useMemo(() => fontMetrics(props.textFontSize, zoom), [props.textFontSize, zoom]);

  const items = selectCaptions(transcripts, interpretations, scroll.windowSize, typing);
  const scrollHeight = inFlow ? undefined : Math.min(panel.height, window.innerHeight - PANEL_BOTTOM_ROOM);

  return (
    <section
      {...interactiveMarker}
      data-overlay-captions=""
      data-input-lang={props.inputLangCode ?? ''}
      data-output-lang={props.outputLangCode ?? ''}
      onMouseDown={startCaptionDrag}
      className={`group relative flex flex-col ${inFlow ? 'h-full min-h-0 w-full' : 'z-40'}`}
      style={inFlow ? undefined : floatingPlacement(props.align, panel.width)}
    >
      <ResizeHandles inFlow={inFlow} panelWidth={panel.width} centred={props.align === 'center'} onPanelWidthChange={setPanelWidth} />
      <CaptionControls {...props} />
      <div
        ref={container}
        data-caption-scroll=""
        onScroll={scroll.onScroll}
        onWheel={scroll.onUserGesture}
        onTouchStart={scroll.onUserGesture}
        className={`relative flex flex-col overflow-y-auto px-3 pt-2 ${inFlow ? 'min-h-0 flex-1' : ''}`}
        style={{ overflowAnchor: 'none', height: scrollHeight }}
      >
        <div className="flex-1" />
        <div ref={list} className="relative flex flex-col gap-2" style={{ paddingBottom: hintRoom }}>
          {items.length === 0 ? (
            props.documentLoad && props.documentLoad !== 'none' ? (
              <DocumentLoadNotice load={props.documentLoad} onRetry={props.onDocumentLoadRetry} className="text-white/70" />
            ) : (
              !props.isRecording && <StartHint word="Start" className="text-white/70" />
            )
          ) : (
            <>
              {props.documentLoad === 'failed' && (
                <DocumentLoadNotice load="failed" onRetry={props.onDocumentLoadRetry} className="text-white/70" />
              )}
              {items.map((item) => (
                <CaptionBubble key={item.index} item={item} metrics={metrics} side={bubbleSide(item.lang, props.inputLangCode, props.outputLangCode)} />
              ))}
            </>
          )}
        </div>
      </div>
      {scroll.showJump && (
        <button
          type="button"
          data-no-drag=""
          title={t('scScrollToBottomLong')}
          onClick={scroll.jumpToBottom}
          className="absolute bottom-12 left-1/2 -translate-x-1/2 rounded-full bg-black/70 px-3 py-1 text-xs text-white"
        >
          {t('scScrollToBottom')}
        </button>
      )}
      <HintLine {...props} />
    </section>
  );
}
