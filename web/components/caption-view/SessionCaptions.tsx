'use client';

import { useState, type ReactNode } from 'react';
import { FullscreenSplitView } from '@/components/fullscreen-view/FullscreenSplitView';
import { MirrorCanvas } from '@/components/fullscreen-view/MirrorCanvas';
import { inDesktopShell } from '@/lib/host/bridge';
import { codeOfLanguage } from '@/lib/interpretation/languages';
import { isSessionActive, useSession, useSessionStore } from '@/lib/session';
import type { TranscriptModel } from '@/lib/session-events/transcript-model';
import { useTranscriptVersion } from '@/lib/session-events/use-transcript-version';
import { useVirtualMicDevice } from '@/lib/devices/use-device-flows';
import { virtualMicDevice } from '@/lib/devices/virtual-mic-state';
import { minimizeWindow, quitApplication } from './CaptionControls';
import {
  CAPTION_ALIGN_KEY, FONT_SIZE_KEY, readDisplayPreferences, WINDOW_OPACITY_KEY, type CaptionAlign,
} from '@/lib/overlay/display-preferences';
import { backingFade } from './legible-backing';
import { OverlayCaptions } from './OverlayCaptions';
import { TalkKeySlotContext, type TalkKeySlot } from './talk-key-slot';
import { useHintLine } from './use-hint-line';
import { useStoredPreference } from './use-stored-preference';
import { useZoomLevel } from './zoom';
import { DisplaySettingsContext } from '@/components/settings/display-settings-context';

/**
 * The session's overlay content: the caption panel with the stored display preferences, and
 * below it the control bar (`bar`). The panel takes what the bar leaves of the window, so the
 * newest caption never ends under the bar, and the window opacity fades the backings of both
 * (their text stays opaque, so that it reads over whatever window lies below). In fullscreen mode
 * inside the desktop shell: the mirror of the virtual display beside the floating captions, with
 * the bar's inline form (`inlineBar`) below them, and no opacity.
 */
export function SessionCaptions({ model, bar, inlineBar }: { model: TranscriptModel; bar?: ReactNode; inlineBar?: ReactNode }) {
  const [initial] = useState(readDisplayPreferences);
  const [shell] = useState(() => inDesktopShell());
  const [fontSize, setFontSize] = useStoredPreference(FONT_SIZE_KEY, initial.fontSize);
  const [align, setAlign] = useStoredPreference<CaptionAlign>(CAPTION_ALIGN_KEY, initial.align);
  const [opacity, setOpacity] = useStoredPreference(WINDOW_OPACITY_KEY, initial.windowOpacity);
  const [zoomLevel, setZoomLevel] = useZoomLevel(initial.zoomLevel);
  const version = useTranscriptVersion(model);
  const { state, actions } = useSession();
  const store = useSessionStore();
  const [talkKey] = useState<TalkKeySlot>(() => ({ current: null }));
  const hints = useHintLine(talkKey);
  const { notice } = useVirtualMicDevice();
  const { inputLang, outputLang, isFullscreenMode, fullscreenSplitRatio } = state.settings;
  const split = shell && isFullscreenMode;
  const inFlow = !isFullscreenMode;
  const display = {
    fontSize, setFontSize, align, setAlign, opacity, setOpacity: inFlow ? setOpacity : undefined, zoomLevel, setZoomLevel,
  };

  const captions = (
    <OverlayCaptions
      transcriptionArray={model.transcriptionArray}
      interpretationArray={model.interpretationArray}
      interpretationVersion={version}
      textFontSize={fontSize}
      align={align}
      inFlow={inFlow}
      inputLangCode={codeOfLanguage(inputLang)}
      outputLangCode={codeOfLanguage(outputLang)}
      onFontSizeChange={setFontSize}
      onAlignChange={setAlign}
      windowOpacity={opacity}
      onWindowOpacityChange={inFlow ? setOpacity : undefined}
      onMinimizeClick={shell ? () => void minimizeWindow() : undefined}
      onExitClick={shell ? () => void quitApplication() : undefined}
      isRecording={isSessionActive(state)}
      documentLoad={state.documentLoad}
      onDocumentLoadRetry={() => store.set({ documentLoadRetries: state.documentLoadRetries + 1 })}
      {...hints}
      noticeText={notice?.text ?? null}
      noticeTone={notice?.tone}
      onNoticeDismiss={() => virtualMicDevice.setNotice(null)}
    />
  );

  if (split) {
    const shownBar = inlineBar ?? bar;
    return (
      <FullscreenSplitView
        splitRatio={fullscreenSplitRatio}
        onSplitRatioChange={(ratio) => actions.updateSettings({ fullscreenSplitRatio: ratio })}
        leftPane={<MirrorCanvas />}
        rightPane={
          <div data-session-captions="" className="flex h-full min-h-0 flex-col">
            {captions}
          </div>
        }
        bottomBar={
          shownBar && (
            <TalkKeySlotContext.Provider value={talkKey}>
              <div data-session-bar=""><DisplaySettingsContext.Provider value={display}>{shownBar}</DisplaySettingsContext.Provider></div>
            </TalkKeySlotContext.Provider>
          )
        }
      />
    );
  }

  return (
    <div data-session-view="" className="fixed inset-0 flex flex-col" style={inFlow ? backingFade(opacity) : undefined}>
      <div data-session-captions="" className="flex min-h-0 flex-1 flex-col">
        {captions}
      </div>
      {bar && (
        <TalkKeySlotContext.Provider value={talkKey}>
          <div data-session-bar="" className="shrink-0"><DisplaySettingsContext.Provider value={display}>{bar}</DisplaySettingsContext.Provider></div>
        </TalkKeySlotContext.Provider>
      )}
    </div>
  );
}
