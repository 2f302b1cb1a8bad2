'use client';

import { memo } from 'react';
import type { BubbleSide, CaptionItem, FontMetrics } from './caption-layout';
import { legibleBacking } from './legible-backing';
import { SourceIcon } from './SourceIcon';

export const CAPTION_BUBBLE_ATTR = 'data-caption-bubble';
export const CAPTION_INDEX_ATTR = 'data-caption-index';

// Dark enough under light text over a white window below, translucent over a dark one.
const RIGHT_BACKING = legibleBacking('30 58 138', 0.8, 0.9);
const LEFT_BACKING = legibleBacking('23 23 23', 0.75, 0.85);

interface CaptionBubbleProps {
  item: CaptionItem;
  side: BubbleSide;
  metrics: FontMetrics;
}

/**
 * One bilingual caption. Remote texts are React text children only, never markup. The bubble is
 * marked so that a press on it selects text instead of moving the window.
 */
function CaptionBubbleView({ item, side, metrics }: CaptionBubbleProps) {
  const right = side === 'right';
  const interpretation = item.interpretation === null ? null : item.typing ? item.interpretation.slice(0, item.typedLength) : item.interpretation;
  return (
    <div
      {...{ [CAPTION_INDEX_ATTR]: item.index }}
      data-side={side}
      className={`flex items-start gap-1.5 ${right ? 'flex-row-reverse' : 'flex-row'}`}
    >
      <SourceIcon source={item.source} />
      <div
        {...{ [CAPTION_BUBBLE_ATTR]: '', 'data-no-drag': '' }}
        className="max-w-[85%] select-text rounded-2xl px-3 py-2 text-white"
        style={{ backgroundColor: right ? RIGHT_BACKING : LEFT_BACKING }}
      >
        {item.speakerNum !== undefined && (
          <div data-speaker-label="" style={{ fontSize: metrics.speaker, lineHeight: 1.2 }} className="mb-0.5 font-semibold text-neutral-300">
            {`Speaker ${item.speakerNum + 1}`}
          </div>
        )}
        <div data-transcript="" style={{ fontSize: metrics.small, lineHeight: `${metrics.smallLineHeight}px` }} className="whitespace-pre-wrap break-words text-neutral-200">
          {item.transcript}
        </div>
        {interpretation !== null && (
          <div data-interpretation="" style={{ fontSize: metrics.main, lineHeight: `${metrics.mainLineHeight}px` }} className="whitespace-pre-wrap break-words font-medium">
            {interpretation}
            {item.typing && <span aria-hidden className="ml-0.5 animate-pulse">█</span>}
          </div>
        )}
      </div>
    </div>
  );
}

function sameCaption(a: CaptionBubbleProps, b: CaptionBubbleProps): boolean {
  const x = a.item;
  const y = b.item;
  return x.index === y.index && x.transcript === y.transcript && x.interpretation === y.interpretation
    && x.typedLength === y.typedLength && x.typing === y.typing && x.source === y.source
    && x.speakerNum === y.speakerNum && a.side === b.side
    && a.metrics.main === b.metrics.main && a.metrics.speaker === b.metrics.speaker;
}

export const CaptionBubble = memo(CaptionBubbleView, sameCaption);
