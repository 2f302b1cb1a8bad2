'use client';

import { useCallback, useEffect, useRef, useState } from 'react';

export type InterpreterVoice = 'female' | 'male';

/** One preview at a time of the interpreter voices; toggling the playing voice stops it. */
export function useVoicePreview(): { playing: InterpreterVoice | null; toggle: (voice: InterpreterVoice) => void } {
  const [playing, setPlaying] = useState<InterpreterVoice | null>(null);
  const audio = useRef<HTMLAudioElement | null>(null);
  const playingRef = useRef<InterpreterVoice | null>(null);
  const stop = () => {
    audio.current?.pause();
    audio.current = null;
  };
  const toggle = useCallback((voice: InterpreterVoice) => {
    const wasPlaying = audio.current !== null && playingRef.current === voice;
    stop();
    if (wasPlaying) {
      playingRef.current = null;
      setPlaying(null);
      return;
    }
    const element = new Audio(`/voices/interpreter-${voice}.mp3`);
    audio.current = element;
    playingRef.current = voice;
    setPlaying(voice);
    const clear = () => {
      if (audio.current !== element) return;
      audio.current = null;
      playingRef.current = null;
      setPlaying(null);
    };
    element.addEventListener('ended', clear);
    Promise.resolve()
      .then(() => element.play())
      .catch(clear);
  }, []);
  useEffect(() => () => stop(), []);
  return { playing, toggle };
}
