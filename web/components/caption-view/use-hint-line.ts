'use client';

import { useEffect, useRef, useState } from 'react';
import { useLanguage } from '@/lib/i18n';
import { useSession } from '@/lib/session';
import { createMicWarning, createPttHint, realClock, type MicWarningKind } from './hint-sources';
import type { TalkKeySlot } from './talk-key-slot';

export const MIC_LEVEL_EVENT = 'lc-mic-rms';

export interface HintLineTexts {
  pttHintText: string | null;
  micWarnText: string | null;
  onMicWarnDismiss: () => void;
}

/** The session's push-to-talk reminder and microphone warning, as texts for the hint line. */
export function useHintLine(talkKey: TalkKeySlot): HintLineTexts {
  const { t } = useLanguage();
  const { state } = useSession();
  const recording = state.isAudioRecording;
  const { isPushToTalkEnabled: pttOn, isMicMuted: muted } = state.settings;
  const [pttShown, setPttShown] = useState(false);
  const [warning, setWarning] = useState<MicWarningKind | null>(null);
  const [ptt] = useState(() => createPttHint(realClock, setPttShown));
  const [mic] = useState(() => createMicWarning(realClock, setWarning));
  const latest = useRef({ recording, pttOn });
  latest.current = { recording, pttOn };

  useEffect(() => () => {
    ptt.dispose();
    mic.dispose();
  }, [ptt, mic]);
  useEffect(() => ptt.reset(), [ptt, state.pttHintResets]);
  useEffect(() => {
    if (!recording) ptt.reset();
  }, [ptt, recording]);
  useEffect(() => mic.update({ recording, muted }), [mic, recording, muted, state.selectedMicId]);
  useEffect(() => {
    const onLevel = (event: Event) => {
      const level = (event as CustomEvent<unknown>).detail;
      const { recording: rec, pttOn: on } = latest.current;
      ptt.level(level, rec && on && !(talkKey.current?.isHeld() ?? false));
      mic.level(level);
    };
    window.addEventListener(MIC_LEVEL_EVENT, onLevel);
    return () => window.removeEventListener(MIC_LEVEL_EVENT, onLevel);
  }, [ptt, mic, talkKey]);

  return {
    pttHintText: pttShown ? t('lcPttSpeakingHint') : null,
    micWarnText: warning === 'mute' ? t('lcMicUnmuteHint') : warning === 'select' ? t('lcMicCheckHint') : null,
    onMicWarnDismiss: mic.dismiss,
  };
}
