// What the interpretation service does for a shared recording, in the media-server stand-in:
// each caption it sends to a microphone session that subscribed with `enableBroadcast` is stored
// as that line's `realtime_translations` row of the document, and, once the document has a
// share, published on the share's broadcast channel "share:" + code. The session events are
// those the page reads: the newest item of a final transcript's history, and a finished
// interpretation.
import type { RealtimeDbStandIn } from './realtime-db-standin';

/** The stored column of each language code. */
export const TRANSLATION_COLUMN: Record<string, string> = {
  ko: 'ko_translation', en: 'en_translation', zh: 'zh_translation', 'zh-TW': 'zh_tw_translation', ja: 'ja_translation',
  vi: 'vi_translation', th: 'th_translation', id: 'id_translation', ar: 'ar_translation', ne: 'ne_translation',
  uz: 'uz_translation', bn: 'bn_translation',
};

export interface SharePublisher {
  /** A session event text sent to a session of `docNum`. */
  sent(docNum: string | null, broadcast: boolean, text: string): void;
}

type Caption =
  | { kind: 'original'; segmentIndex: number; text: string }
  | { kind: 'translation'; segmentIndex: number; language: string; text: string };

function captionOf(text: string): Caption | null {
  let event: Record<string, unknown>;
  try {
    event = JSON.parse(text) as Record<string, unknown>;
  } catch {
    return null;
  }
  if (event?.type === 'response.user_transcript.done' && Array.isArray(event.chat_history)) {
    const newest = event.chat_history.at(-1) as { contentIndex?: unknown; content?: Array<{ text?: unknown }> } | undefined;
    const original = newest?.content?.[0]?.text;
    if (typeof newest?.contentIndex === 'number' && typeof original === 'string') {
      return { kind: 'original', segmentIndex: newest.contentIndex, text: original };
    }
  }
  if (event?.type === 'response.audio_transcript.done' && typeof event.content_index === 'number' && typeof event.transcript === 'string') {
    return { kind: 'translation', segmentIndex: event.content_index, language: String(event.translation_target ?? ''), text: event.transcript };
  }
  return null;
}

export function createSharePublisher(db: RealtimeDbStandIn): SharePublisher {
  const shareCodeOf = (docNum: string) =>
    db.tables.rows('shared_sessions').find((row) => String(row.doc_num) === docNum)?.share_code as string | undefined;

  return {
    sent(docNum, broadcast, text) {
      // The computer sound's session ("N::desktop") is not the document's transcript.
      if (!broadcast || docNum === null || docNum.includes('::')) return;
      const caption = captionOf(text);
      if (caption === null) return;
      const code = shareCodeOf(docNum);
      const publish = (event: string, payload: Record<string, unknown>) => code !== undefined && db.broadcast(`share:${code}`, event, payload);
      const key = { doc_num: Number.isSafeInteger(Number(docNum)) ? Number(docNum) : docNum, segment_index: caption.segmentIndex };
      const keys = ['doc_num', 'segment_index'];
      if (caption.kind === 'original') {
        const timestamp = new Date().toISOString();
        db.tables.upsert('realtime_translations', { ...key, original_text: caption.text, timestamp }, keys);
        publish('new_original', { segmentIndex: caption.segmentIndex, originalText: caption.text, timestamp });
        return;
      }
      const column = TRANSLATION_COLUMN[caption.language];
      if (column) db.tables.upsert('realtime_translations', { ...key, [column]: caption.text }, keys);
      publish('single_translation_update', {
        segmentIndex: caption.segmentIndex, language: caption.language, translatedText: caption.text,
      });
    },
  };
}
