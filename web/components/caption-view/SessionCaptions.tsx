'use client';

import { useState } from 'react';
import { inDesktopShell } from '@/lib/host/bridge';
import { sessionSeams, useSession } from '@/lib/session';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { useTranscriptVersion } from '@/lib/session-events/use-transcript-version';
import { minimizeWindow, quitApplication } from './CaptionControls';
import {
  CAPTION_ALIGN_KEY, FONT_SIZE_KEY, readDisplayPreferences, WINDOW_OPACITY_KEY, type CaptionAlign,
} from './display-preferences';
import { OverlayCaptions } from './OverlayCaptions';
import { useStoredPreference } from './use-stored-preference';
import { useZoomLevel } from './zoom';

/** The session component's caption panel: the transcript model drawn with the stored display preferences. */
export function SessionCaptions({ model }: { model: TranscriptModel }) {
  const [initial] = useState(readDisplayPreferences);
  const [shell] = useState(() => inDesktopShell());
  const [fontSize, setFontSize] = useStoredPreference(FONT_SIZE_KEY, initial.fontSize);
  const [align, setAlign] = useStoredPreference<CaptionAlign>(CAPTION_ALIGN_KEY, initial.align);
  const [opacity, setOpacity] = useStoredPreference(WINDOW_OPACITY_KEY, initial.windowOpacity);
  useZoomLevel(initial.zoomLevel);
  const version = useTranscriptVersion(model);
  const { state } = useSession();
  const { inputLang, outputLang, isFullscreenMode } = state.settings;
  const inFlow = !isFullscreenMode;

  return (
    <div data-session-captions="" className="flex h-full min-h-0 flex-col" style={inFlow ? { opacity: opacity / 100 } : undefined}>
      <OverlayCaptions
        transcriptionArray={model.transcriptionArray}
        interpretationArray={model.interpretationArray}
        interpretationVersion={version}
        textFontSize={fontSize}
        align={align}
        inFlow={inFlow}
        inputLangCode={sessionSeams().languageCode(inputLang)}
        outputLangCode={sessionSeams().languageCode(outputLang)}
        onFontSizeChange={setFontSize}
        onAlignChange={setAlign}
        windowOpacity={opacity}
        onWindowOpacityChange={inFlow ? setOpacity : undefined}
        onMinimizeClick={shell ? () => void minimizeWindow() : undefined}
        onExitClick={shell ? () => void quitApplication() : undefined}
      />
    </div>
  );
}
