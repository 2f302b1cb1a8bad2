// The stand-ins' side of reopening documents: what the media server sends on a document's
// sessions becomes the REST stand-in's log of that document, the stop's translations land in it,
// and an interpretation can be withheld.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { chmodSync, mkdtempSync, rmSync, statSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createDocumentLogs, translationOf } from './document-logs';
import { keepDocumentsIn } from './local-documents-file';
import { startMediaServerStandIn, type MediaServerStandIn } from './media-server-standin';
import { startRestStandIn, type RestStandIn } from './rest-standin';
import { createEventTap } from './session-event-tap';

const final = (contentIndex: number, text: string) =>
  JSON.stringify({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: 99, content: [{ text: 'older' }] }, { contentIndex, content: [{ text }] }] });
const done = (content_index: number, transcript: string) =>
  JSON.stringify({ type: 'response.audio_transcript.done', content_index, transcript, translation_target: 'ko' });
const delta = (content_index: number, transcript: string) => JSON.stringify({ type: 'response.audio_transcript.delta', content_index, transcript });

let rest: RestStandIn;
let media: MediaServerStandIn;
beforeAll(async () => {
  rest = await startRestStandIn();
  media = await startMediaServerStandIn();
});
afterAll(() => Promise.all([rest?.close(), media?.close()]));
beforeEach(() => {
  rest.reset();
  media.reset();
});

const get = async (path: string) => (await fetch(rest.url + path)).json();
const post = async (url: string, body: unknown) =>
  fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: typeof body === 'string' ? body : JSON.stringify(body) });

describe('document logs', () => {
  it('keep each recording\'s segments in the order sent, the computer sound\'s beside them, a later recording after them', () => {
    let clock = 0;
    const logs = createDocumentLogs(() => clock);
    logs.record('7', 'first-mic', final(0, 'Hello'));
    clock = 3000;
    logs.record('7::desktop', 'first-desktop', final(0, 'From the speakers'));
    logs.record('7', 'first-mic', done(0, '안녕하세요'));
    logs.record('7', 'first-mic', final(0, 'Hello again'));
    clock = 65000;
    logs.record('7', 'first-mic', final(1, 'Untranslated'));
    logs.record('7', 'first-mic', 'not json');
    logs.record('8', 'other', final(0, 'Another document'));
    clock = 100000;
    logs.record('7', 'second-mic', final(0, 'Second recording'));
    const log = logs.log('7')!;
    expect(log.transcription.map((e) => [e.source, e.contentIndex, e.text, e.timestamp])).toEqual([
      ['mic', 0, 'Hello again', '00 : 00'], ['desktop', 0, 'From the speakers', '00 : 00'],
      ['mic', 1, 'Untranslated', '01 : 05'], ['mic', 0, 'Second recording', '01 : 05'],
    ]);
    expect(log.interpretation.map((e) => e.text)).toEqual(['안녕하세요', 'From the speakers', 'Untranslated', 'Second recording']);
    expect(log.interpretation[0].lang).toBe('ko');
    expect(log.elapsedTime).toBe(65);
    expect([logs.nextContentIndex('7'), logs.nextContentIndex('7::desktop'), logs.nextContentIndex('9')]).toEqual([2, 1, 0]);
  });

  it('keep a document of translation rows only as rows: a recording appends rows after the stored ones', () => {
    const logs = createDocumentLogs(() => 0);
    const stored = [
      { doc_num: '3', segment_index: 0, original_text: 'Cells divide.', ko_translation: '세포가 분열합니다.' },
      { doc_num: '3::desktop', segment_index: 0, original_text: 'Slides online.', ko_translation: '슬라이드는 온라인에.' },
    ];
    logs.setRows('3', stored);
    expect([logs.nextContentIndex('3'), logs.nextContentIndex('3::desktop')]).toEqual([1, 1]);
    logs.record('3', 'mic-session', final(1, 'New words'));
    logs.record('3', 'mic-session', done(1, '새 말'));
    logs.record('3::desktop', 'desktop-session', final(0, 'From the speakers'));
    logs.record('3::desktop', 'desktop-session', JSON.stringify({ type: 'response.audio_transcript.done', content_index: 0, transcript: '說話', translation_target: 'zh-TW' }));
    expect(logs.log('3')).toBeUndefined();
    expect(logs.saved().rows['3']).toEqual([
      ...stored,
      { doc_num: '3', segment_index: 1, original_text: 'New words', timestamp: '00 : 00', ko_translation: '새 말' },
      { doc_num: '3::desktop', segment_index: 0, original_text: 'From the speakers', timestamp: '00 : 00', zh_tw_translation: '說話' },
    ]);
  });

  it('answer the log, the translation rows and the translate path; a translation lands on its segment', async () => {
    rest.logs.record('7', 's', final(0, 'First.'));
    rest.logs.record('7', 's', final(1, 'One. Two. '));
    rest.logs.record('7', 's', done(1, '하나. '));
    rest.logs.setRows('3', [{ doc_num: '3', segment_index: 0, original_text: 'row' }]);
    const whole = await (await post(`${rest.url}/api/main/translate`, { textInput: 'First.', index: 0, docNum: '7', inputLang: 'English', outputLang: '日本語' })).json();
    // Only the last sentence is sent for a segment of complete sentences: the answer is appended.
    await post(`${rest.url}/api/main/translate`, { textInput: 'Two. ', index: 5, docNum: '7' });
    expect(whole).toEqual({ data: translationOf('First.') });
    const log = await get('/api/log/doc/log?docNum=7');
    expect(log.status).toBe('success');
    expect(log.data[0].log_data.interpretation.map((e: { text: string }) => e.text)).toEqual([translationOf('First.'), `하나. ${translationOf('Two. ')}`]);
    expect(log.data[0].log_data).toMatchObject({ selectedLang: '日本語', inputLang: 'English' });
    expect(await get('/api/log/doc/log?docNum=3')).toEqual({ status: 'success', data: [] });
    expect(await get('/api/log/doc/translations?docNum=3')).toEqual({ translations: [{ doc_num: '3', segment_index: 0, original_text: 'row' }] });
    expect(await get('/api/log/doc/translations?docNum=7')).toEqual({ translations: [] });
    expect((await post(`${rest.url}/api/main/translate`, 'no json')).status).toBe(400);
    expect((await post(`${rest.url}/api/main/translate`, { textInput: '' })).status).toBe(400);
    await post(`${rest.url}/__control/reset`, {});
    expect(await get('/api/log/doc/log?docNum=7')).toEqual({ status: 'success', data: [] });
  });
});

describe('withholding an interpretation', () => {
  it('drops the deltas and the done of that content index on that document only, and reports what goes out', () => {
    const reported: string[] = [];
    const tap = createEventTap((docNum, session, text) => reported.push(`${docNum} ${session} ${text}`));
    tap.withhold({ contentIndex: 1, docNum: '7' });
    const mic = { id: 'a', docNum: '7' };
    const sent = [final(1, 'x'), delta(1, 'y'), done(1, 'y'), done(0, 'z'), 'not json'].map((text) => tap.pass(mic, text));
    expect(sent).toEqual([true, false, false, true, true]);
    expect([tap.pass({ id: 'b', docNum: '7::desktop' }, done(1, 'y')), tap.pass({ id: 'c', docNum: null }, done(1, 'y'))]).toEqual([true, true]);
    expect(reported).toEqual([`7 a ${final(1, 'x')}`, `7 a ${done(0, 'z')}`, '7 a not json', `7::desktop b ${done(1, 'y')}`]);
    tap.reset();
    expect(tap.pass(mic, done(1, 'y'))).toBe(true);
  });

  it('is scripted through the media server\'s control path', async () => {
    expect((await post(`${media.url}/__control/withhold`, { contentIndex: 1, docNum: '7' })).status).toBe(204);
    expect((await post(`${media.url}/__control/withhold`, { contentIndex: '1' })).status).toBe(400);
    expect((await post(`${media.url}/__control/withhold`, { contentIndex: 1, docNum: 7 })).status).toBe(400);
  });
});

describe('the local mode\'s kept documents', () => {
  it('outlive a restart of the stand-ins in a private file, which is read only when it is private and ours', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'vemora-docs-'));
    const file = join(folder, 'state', 'documents.json');
    try {
      const stop = keepDocumentsIn(file, rest);
      await post(`${rest.url}/api/log/doc`, { docName: 'Recorded' });
      rest.logs.record('1', 'session', final(0, 'What was said'));
      stop();
      expect([statSync(file).mode & 0o777, statSync(join(folder, 'state')).mode & 0o777]).toEqual([0o600, 0o700]);

      rest.reset();
      keepDocumentsIn(file, rest)();
      expect(rest.account.get().documents.map((d) => d.doc_name)).toEqual(['Recorded']);
      expect((await get('/api/log/doc/log?docNum=1')).data[0].log_data.transcription[0].text).toBe('What was said');

      // Each of these starts from nothing (and, nothing changed, writes nothing back).
      const link = join(folder, 'link.json');
      symlinkSync(file, link);
      writeFileSync(join(folder, 'bad.json'), '{"documents": "no"}', { mode: 0o600 });
      for (const [name, path] of [['open to others', file], ['a link', link], ['malformed', join(folder, 'bad.json')]]) {
        chmodSync(file, name === 'open to others' ? 0o644 : 0o600);
        rest.reset();
        keepDocumentsIn(path, rest)();
        expect([name, rest.account.get().documents, rest.logs.log('1')]).toEqual([name, [], undefined]);
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
