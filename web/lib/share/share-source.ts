// Where the live-share viewer's data comes from: the REST service's password check and document
// name, the hosted project's two tables and the session's broadcast channel. Nothing here is
// called before the password has been verified.
import type { RealtimeChannel } from '@supabase/supabase-js';
import { apiPaths } from '@/lib/api/paths';
import { publicFetch, readJson } from '@/lib/api/rest';
import type { ShareInfoAnswer, ShareVerifyAnswer } from '@/lib/api/types';
import { TRANSLATION_COLUMNS } from '@/lib/interpretation/translation-columns';
import { signalingDatabase } from '@/lib/media-server/signaling-database';
import { SHARE_EVENTS, type ShareEvent, type StoredRow } from './viewer-model';
import { ignoreError } from '@/lib/errors/ignore-error';

export interface ShareChannelHandlers {
  onEvent(event: ShareEvent, payload: unknown): void;
  /** Each time the channel reports that it has joined. */
  onJoined(): void;
}

export interface ShareSource {
  /** Whether the service accepts the password; throws when the request or its body fails. */
  verify(shareCode: string, password: string): Promise<boolean>;
  /** The document name, "" when the answer has none; throws on a failed request. */
  documentName(shareCode: string): Promise<string>;
  /** The stored rows of the share's session in segment order, or null when the code has not exactly one session. */
  storedRows(shareCode: string): Promise<StoredRow[] | null>;
  /** Joins the share's channel; answers the function that removes it. */
  join(shareCode: string, handlers: ShareChannelHandlers): () => void;
}

export const SHARE_CHANNEL_PREFIX = 'share:';

const ROW_COLUMNS = ['doc_num', 'segment_index', 'original_text', 'timestamp', ...Object.values(TRANSLATION_COLUMNS)].join(',');

export const shareSource: ShareSource = {
  async verify(shareCode, password) {
    const response = await publicFetch(apiPaths.share.verify, 'POST', { shareCode, password });
    // The body decides, whatever the status.
    const answer = (await response.json()) as ShareVerifyAnswer | null;
    return answer !== null && typeof answer === 'object' && answer.success === true;
  },
  async documentName(shareCode) {
    const response = await publicFetch(apiPaths.share.info(shareCode));
    if (!response.ok) throw new Error(`status ${response.status}`);
    const answer = await readJson<Partial<ShareInfoAnswer>>(response);
    return typeof answer?.docName === 'string' ? answer.docName : '';
  },
  async storedRows(shareCode) {
    const db = signalingDatabase();
    const sessions = await db.from('shared_sessions').select('share_code,doc_num').eq('share_code', shareCode);
    if (sessions.error) throw sessions.error;
    if (!Array.isArray(sessions.data) || sessions.data.length !== 1) return null;
    const docNum = (sessions.data[0] as StoredRow).doc_num;
    if (typeof docNum !== 'number' && typeof docNum !== 'string') return null;
    const rows = await db.from('realtime_translations').select(ROW_COLUMNS).eq('doc_num', docNum).order('segment_index', { ascending: true });
    if (rows.error) throw rows.error;
    return Array.isArray(rows.data) ? (rows.data as unknown as StoredRow[]) : [];
  },
  join(shareCode, handlers) {
    const db = signalingDatabase();
    const channel: RealtimeChannel = db.channel(SHARE_CHANNEL_PREFIX + shareCode, {
      config: { broadcast: { self: false }, presence: { key: `viewer-${Date.now()}` } },
    });
    for (const event of SHARE_EVENTS) {
      channel.on('broadcast', { event }, (message: { payload?: unknown }) => handlers.onEvent(event, message.payload));
    }
    channel.subscribe((status) => {
      if (status !== 'SUBSCRIBED') return;
      handlers.onJoined();
      void channel.track({ online: true }).catch((error) => ignoreError('presence is only a hint: the shared captions arrive without it', error));
    });
    return () => void db.removeChannel(channel).catch((error) => ignoreError('the viewer is leaving: a channel already closed needs no removal', error));
  },
};
