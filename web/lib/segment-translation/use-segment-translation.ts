import { useEffect } from 'react';
import { registerSessionSeams } from '@/lib/session/seams';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { createSegmentTranslator } from './translate-segment';

/** The stop's REST translations write into this model while the component lives. */
export function useSegmentTranslation(model: TranscriptModel): void {
  useEffect(() => registerSessionSeams({ translateSegment: createSegmentTranslator(model) }), [model]);
}
