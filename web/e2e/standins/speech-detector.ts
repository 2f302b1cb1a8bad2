// Finds stretches of speech in the 10 ms frames a session receives: a stretch starts with a frame
// whose RMS level is above the threshold and ends after a pause of quiet frames, or once it has
// lasted the longest a stretch may (so that steady sound still gives captions now and then).
// A stretch shorter than the shortest one (a click) is dropped.
export interface SpeechDetectorOptions {
  /** RMS level 0..1 above which a frame counts as speech. */
  threshold: number;
  /** Quiet time that ends a stretch. */
  pauseMs: number;
  shortestMs: number;
  longestMs: number;
}

export const LOCAL_SPEECH: SpeechDetectorOptions = { threshold: 0.01, pauseMs: 500, shortestMs: 100, longestMs: 8000 };

export interface SpeechStretch {
  /** The stretch's length from its first to its last loud frame. */
  durationMs: number;
}

export function rmsOf(samples: Int16Array): number {
  if (samples.length === 0) return 0;
  let sum = 0;
  for (const s of samples) sum += (s / 32768) ** 2;
  return Math.sqrt(sum / samples.length);
}

export function createSpeechDetector(options: SpeechDetectorOptions) {
  let speakingMs = -1; // time since the stretch began; -1 when there is none
  let loudUntilMs = 0; // time of the end of its last loud frame
  const end = (): SpeechStretch | null => {
    const durationMs = loudUntilMs;
    speakingMs = -1;
    return durationMs >= options.shortestMs ? { durationMs } : null;
  };
  return {
    /** Takes one frame; answers the stretch that this frame ended, if any. */
    push(samples: Int16Array, sampleRate: number): SpeechStretch | null {
      const frameMs = (samples.length / sampleRate) * 1000;
      const loud = rmsOf(samples) > options.threshold;
      if (speakingMs < 0) {
        if (!loud) return null;
        speakingMs = 0;
      }
      speakingMs += frameMs;
      if (loud) loudUntilMs = speakingMs;
      if (speakingMs - loudUntilMs >= options.pauseMs || speakingMs >= options.longestMs) return end();
      return null;
    },
  };
}
