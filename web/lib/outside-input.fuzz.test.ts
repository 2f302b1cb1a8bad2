// Generated hostile input for the page's readers of outside input: session events from the
// media server's channels, answers of the REST service and the media server, and what local
// storage holds. Nothing thrown may leave a reader, what it answers keeps its declared shape,
// and the page still works after it (a well-formed event still lands).
import fc from 'fast-check';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createSessionEventHandler } from '@/lib/session-events/session-event-handler';
import { TranscriptModel, type SegmentSource } from '@/lib/session-events/transcript-model';
import { chargeOneMinute, readCredit } from '@/lib/credits/credit-requests';
import { buildGlossaryTerms } from '@/lib/glossary/build-glossary-terms';
import { resetTokenMemoryForTests, setStoredToken } from '@/lib/auth/token-store';
import { installFakeHost, type FakeHost } from '@/lib/host/testing/fake-host';
import { sessionDescriptionOf } from '@/lib/media-server/client';
import { createIceServerCache } from '@/lib/session/ice-servers';
import { requiredMinVersion } from '@/lib/session/forced-update';
import { readLastSettings } from '@/lib/session/last-settings';
import {
  LAST_SETTINGS_KEY, OVERLAY_MAX_HEIGHT_KEY, OVERLAY_POS_KEY, OVERLAY_SIZE_KEY, readCaptionHeight, readFullscreenFlag,
  readStoredPosition, readStoredSize,
} from '@/lib/overlay/overlay-storage';
import { readStartSettings } from '@/lib/overlay/start-settings';
import { SELECTED_MATERIALS_KEY } from '@/lib/config/app-config';
import { chooseInitialLanguage, languageStorageKey, readStoredLanguage } from '@/lib/i18n/language-choice';
import { isUiLanguage } from '@/lib/i18n/types';
import { loadInquiries, loadInquiry, loadUnreadCount } from '@/lib/support/support-api';

// A short run in every test command; a longer one when asked (FUZZ_RUNS=5000).
const RUNS = { numRuns: Number(process.env.FUZZ_RUNS) || 120 };

const json = fc.jsonValue({ maxDepth: 3 });
/** Texts that look like JSON of any kind, JSON with numbers JSON.parse turns into Infinity, or none. */
const hostileText = fc.oneof(
  json.map((v) => JSON.stringify(v)),
  fc.string({ maxLength: 40 }),
  fc.constantFrom('1e999', '{"x":1e999,"y":-1e999}', '{"width":1e999,"height":0}', '[', '"\\ud800"', 'null', '{"__proto__":{"x":1}}'),
);
/** A field value: anything JSON holds, with the near-misses of numbers and texts the readers check. */
const field = fc.oneof(json, fc.constantFrom(-1, 0.5, 2 ** 53, 1e308, '', '0', 'x'.repeat(20001)), fc.nat(4));

const EVENT_TYPES = [
  'response.input_audio_stats', 'response.speaker_badge.update', 'response.inter_transcript.done',
  'response.user_transcript.done', 'response.audio_transcript.delta', 'response.audio_transcript.done',
  'network_quality_stats', 'input_audio_buffer.speech_started',
];
const history = fc.oneof(field, fc.array(fc.record({ contentIndex: field, content: fc.oneof(field, fc.array(fc.record({ text: field }))) }, { requiredKeys: [] }), { maxLength: 3 }));
const sessionEvent = fc.record(
  {
    type: fc.oneof(fc.constantFrom(...EVENT_TYPES), field),
    transcript: field, content_index: field, speaker_num: field, detected_language: field, translation_target: field,
    vad: field, stats: fc.oneof(field, fc.record({ quality: field }, { requiredKeys: [] })), chat_history: history, inter_history: history,
  },
  { requiredKeys: ['type'] },
).map((event) => JSON.stringify(event));
const message = fc.oneof(sessionEvent, hostileText);

let quiet: Array<{ mockRestore(): void }> = [];
beforeEach(() => {
  quiet = (['error', 'warn', 'log'] as const).map((name) => vi.spyOn(console, name).mockImplementation(() => {}));
});
afterEach(() => {
  quiet.forEach((spy) => spy.mockRestore());
  vi.unstubAllGlobals();
  window.localStorage.clear();
});

describe('session events from the data channels', () => {
  it('never throw, keep the two transcript lists aligned, and a well-formed event still lands afterwards', () => {
    fc.assert(
      fc.property(fc.array(fc.tuple(fc.constantFrom<SegmentSource>('mic', 'desktop'), message), { maxLength: 12 }), (messages) => {
        const frames: Array<() => void> = [];
        const model = new TranscriptModel({ timestamp: () => '00 : 01', sessionId: () => 's', scheduleFrame: (f) => frames.push(f) });
        const levels: number[] = [];
        const handle = createSessionEventHandler({
          model,
          outputLanguage: () => ({ code: 'en', name: 'English' }),
          setLevelTarget: (_source, value) => levels.push(value),
        });
        for (const [source, text] of messages) handle(source, text);
        frames.splice(0).forEach((f) => f());
        expect(model.transcriptionArray.length).toBe(model.interpretationArray.length);
        for (const entry of [...model.transcriptionArray, ...model.interpretationArray]) expect(typeof entry.text).toBe('string');
        for (const value of levels) expect(value >= 0 && value <= 1).toBe(true);

        const index = 1_000_000;
        handle('mic', JSON.stringify({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: index, content: [{ text: 'still here' }] }] }));
        expect(model.transcriptionArray.some((e) => e.text === 'still here')).toBe(true);
      }),
      RUNS,
    );
  });
});

/** A fetch that answers every request with the generated status and body text. */
function answering(status: number, body: string) {
  const fetchMock = vi.fn(async () => new Response(body, { status, headers: { 'Content-Type': 'application/json' } }));
  vi.stubGlobal('fetch', fetchMock);
  return fetchMock;
}
const status = fc.constantFrom(200, 201, 400, 404, 409, 426, 500, 503);
const answerBody = fc.oneof(
  hostileText,
  fc.record({ minLeft: field, totalCredits: field, data: field, glossary: field, iceServers: field, minVersion: field }, { requiredKeys: [] }).map((v) => JSON.stringify(v)),
  fc.array(fc.record({ id: field, status: fc.oneof(fc.constant('ready'), field), glossary: field }, { requiredKeys: [] }), { maxLength: 4 })
    .map((data) => JSON.stringify({ data })),
  fc.array(fc.oneof(field, fc.record({ urls: fc.oneof(field, fc.array(field, { maxLength: 2 })), username: field }, { requiredKeys: [] })), { minLength: 1, maxLength: 3 })
    .map((iceServers) => JSON.stringify({ iceServers })),
);

describe('answers of the REST service and the media server', () => {
  let host: FakeHost;
  beforeEach(() => {
    resetTokenMemoryForTests();
    host = installFakeHost();
    setStoredToken('accessToken', 'a1', 86400);
  });
  afterEach(() => host.uninstall());

  it('the credit readers answer null or finite numbers', async () => {
    await fc.assert(
      fc.asyncProperty(status, answerBody, async (code, body) => {
        answering(code, body);
        for (const reading of [await readCredit(), await chargeOneMinute('7')]) {
          if (reading === null) continue;
          for (const value of [reading.minLeft, reading.totalCredits]) expect(value === undefined || Number.isFinite(value)).toBe(true);
        }
      }),
      RUNS,
    );
  });

  it('the glossary is a list of distinct texts, whatever the answers and the stored selection', async () => {
    await fc.assert(
      fc.asyncProperty(status, answerBody, fc.option(hostileText), async (code, body, selection) => {
        answering(code, body);
        if (selection !== null) window.localStorage.setItem(SELECTED_MATERIALS_KEY, selection);
        const terms = await buildGlossaryTerms({ affiliation: 'Acme' });
        expect(terms.every((t) => typeof t === 'string')).toBe(true);
        expect(new Set(terms).size).toBe(terms.length);
      }),
      RUNS,
    );
  });

  it('the ICE servers are a list a peer connection takes, and the minimum version a text or null', async () => {
    await fc.assert(
      fc.asyncProperty(status, answerBody, async (code, body) => {
        const fetchMock = answering(code, body);
        const servers = await createIceServerCache({ base: () => 'http://media.test', fallbackUrls: ['stun:127.0.0.1:3478'], fetch: fetchMock }).get();
        expect(servers.length).toBeGreaterThan(0);
        for (const server of servers) {
          const urls = (server as { urls?: unknown } | null)?.urls;
          expect(typeof urls === 'string' || (Array.isArray(urls) && urls.length > 0 && urls.every((u) => typeof u === 'string'))).toBe(true);
        }
        const { minVersion } = await requiredMinVersion({ base: 'http://media.test', getAppVersion: async () => '0.7.0', fetch: fetchMock });
        expect(minVersion === null || typeof minVersion === 'string').toBe(true);
      }),
      RUNS,
    );
  });

  it('the support desk takes inquiries of the declared shape and a finite unread count, or fails as a rejection', async () => {
    const person = fc.oneof(field, fc.record({ email: field, nickname: field }, { requiredKeys: [] }));
    const inquiry = fc.record({
      id: field, category: field, status: field, user_unread: field, title: field, body: field, created_at: field, author: person,
      images: fc.oneof(field, fc.array(fc.record({ path: field, url: field }, { requiredKeys: [] }), { maxLength: 2 })),
      comments: fc.oneof(field, fc.array(fc.record({ id: field, body: field, is_admin_reply: field, author: person }, { requiredKeys: [] }), { maxLength: 2 })),
    }, { requiredKeys: [] });
    const supportBody = fc.oneof(answerBody, fc.oneof(inquiry, fc.array(inquiry, { maxLength: 3 }), fc.record({ count: field })).map((data) => JSON.stringify({ data })));
    const texts = (...values: unknown[]) => values.every((v) => typeof v === 'string');
    await fc.assert(
      fc.asyncProperty(status, supportBody, async (code, body) => {
        answering(code, body);
        const rows = await loadInquiries().catch(() => []);
        const one = await loadInquiry('q1').then((d) => [d], () => []);
        for (const q of [...rows, ...one]) {
          expect(texts(q.id, q.title, q.body, q.created_at, q.author.email, q.author.nickname)).toBe(true);
          expect(['usage', 'bug', 'account', 'billing', 'feature', 'etc']).toContain(q.category);
          expect(['open', 'answered', 'closed']).toContain(q.status);
        }
        for (const d of one) {
          expect(d.images.every((i) => typeof i.path === 'string' && (i.url === undefined || typeof i.url === 'string'))).toBe(true);
          expect(d.comments.every((c) => texts(c.id, c.body, c.author.email) && typeof c.is_admin_reply === 'boolean')).toBe(true);
        }
        const count = await loadUnreadCount().catch(() => undefined);
        expect(count === undefined || Number.isFinite(count)).toBe(true);
      }),
      RUNS,
    );
  });

  it('a session description is taken only whole', () => {
    fc.assert(
      fc.property(fc.oneof(json, fc.record({ sdp: field, type: field }, { requiredKeys: [] })), (value) => {
        const description = sessionDescriptionOf(value);
        expect(description === null || (typeof description.sdp === 'string' && typeof description.type === 'string')).toBe(true);
      }),
      RUNS,
    );
  });
});

describe('what local storage holds', () => {
  const inputs = { useStoredDevice: true, defaultLanguages: { inputLang: 'English', outputLang: '한국어' } };

  it('the session settings keep their types and ranges', () => {
    fc.assert(
      fc.property(fc.oneof(hostileText, fc.dictionary(fc.constantFrom('mode', 'inputLang', 'enableTTS', 'isPushToTalkEnabled', 'fullscreenSplitRatio', 'speakerGender', 'audioDeviceId'), field).map((v) => JSON.stringify(v))), (text) => {
        window.localStorage.setItem(LAST_SETTINGS_KEY, text);
        const s = readLastSettings(inputs, window.localStorage);
        expect(['offline', 'online']).toContain(s.mode);
        expect([typeof s.inputLang, typeof s.outputLang, typeof s.audioDeviceId]).toEqual(['string', 'string', 'string']);
        expect([s.enableTTS, s.isPushToTalkEnabled, s.isFullscreenMode, s.isMicMuted].every((b) => typeof b === 'boolean')).toBe(true);
        expect(s.fullscreenSplitRatio > 0 && s.fullscreenSplitRatio < 1).toBe(true);
        readStartSettings(new URLSearchParams());
        expect(typeof readFullscreenFlag()).toBe('boolean');
      }),
      RUNS,
    );
  });

  it('the overlay geometry is finite numbers or nothing, and the UI language one of ours', () => {
    fc.assert(
      fc.property(hostileText, hostileText, hostileText, hostileText, (position, size, height, language) => {
        window.localStorage.setItem(OVERLAY_POS_KEY, position);
        window.localStorage.setItem(OVERLAY_SIZE_KEY, size);
        window.localStorage.setItem(OVERLAY_MAX_HEIGHT_KEY, height);
        window.localStorage.setItem(languageStorageKey, language);
        const p = readStoredPosition();
        const z = readStoredSize();
        const numbers = [...(p ? [p.x, p.y] : []), ...(z ? [z.width, z.height] : []), readCaptionHeight() ?? 0];
        expect(numbers.every(Number.isFinite)).toBe(true);
        expect(isUiLanguage(chooseInitialLanguage(readStoredLanguage(), { language: 'en-US' }))).toBe(true);
      }),
      RUNS,
    );
  });
});
