// The session events that the media-server stand-in sends in local mode at the end of each
// stretch of speech: the final transcript and its interpretation. The texts say plainly that
// they are stand-in output, and number the session's stretches from 1 whatever content index the
// server gives them. (The page reads only the newest item of the history.)
export function speechEvents(stretch: number, index: number, durationMs: number, outputLang: string): string[] {
  const original = `[local] speech ${stretch} (${(durationMs / 1000).toFixed(1)} s)`;
  return [
    JSON.stringify({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: index, content: [{ text: original }] }] }),
    JSON.stringify({
      type: 'response.audio_transcript.done',
      content_index: index,
      transcript: `[local] interpretation of speech ${stretch}`,
      translation_target: outputLang,
    }),
  ];
}
