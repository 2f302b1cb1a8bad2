import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import type { AdminUserRow } from '@/lib/api/types';
import { csvBlob, csvCell, csvRecord, csvText, exportFileName, signUpTime, usersCsvRecords } from './users-csv';

// jsdom's Blob has no arrayBuffer(); its FileReader reads one.
function blobBytes(blob: Blob): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(new Uint8Array(reader.result as ArrayBuffer));
    reader.onerror = () => reject(reader.error);
    reader.readAsArrayBuffer(blob);
  });
}

const row = (over: Partial<AdminUserRow>): AdminUserRow => ({
  id: 1, nickname: 'Kim', email: 'kim@example.test', affiliation: 'Uni', role: 'user', is_approved: true,
  total_credits: 10, used_credits: 4, createdat: '2026-01-05T09:30:00Z', ...over,
});

describe('a CSV cell', () => {
  it.each<[string, string | number | null | undefined, string]>([
    ['plain text', 'Kim', 'Kim'],
    ['Korean', '김철수', '김철수'],
    ['a comma', 'Kim, Jr.', '"Kim, Jr."'],
    ['a double quote', 'the "boss"', '"the ""boss"""'],
    ['a line feed', 'a\nb', '"a\nb"'],
    ['a carriage return', 'a\rb', '"a\rb"'],
    ['missing', undefined, ''],
    ['null', null, ''],
    ['a number', 12, '12'],
    ['a negative number stays a number', -3, '-3'],
    ['a formula', '=HYPERLINK("http://x","y")', '"\'=HYPERLINK(""http://x"",""y"")"'],
    ['a plus', '+1+1', "'+1+1"],
    ['a minus in text', '-2+3', "'-2+3"],
    ['an at sign', '@SUM(A1)', "'@SUM(A1)"],
    ['a leading tab', '\t=1', "'\t=1"],
    ['a leading carriage return', '\r=1', '"\'\r=1"'],
    ['a sign inside is harmless', 'a=b', 'a=b'],
  ])('%s', (_name, value, expected) => {
    expect(csvCell(value)).toBe(expected);
  });
});

// The Korean date and time form; the day-half word comes from the ICU data at hand (오전/오후, or AM/PM).
const KOREAN_TIME = (date: string, time: string) => new RegExp(`^${date.replace(/\./g, '\\.')} \\S+ ${time}$`);

describe('an exported record', () => {
  it('has the columns in order, with defaults for missing values', () => {
    expect(csvRecord(row({}), 'Asia/Seoul')).toEqual([
      'Kim', 'kim@example.test', 'Uni', 'user', '승인됨', 10, 4, 6, expect.stringMatching(KOREAN_TIME('2026. 1. 5.', '6:30:00')),
    ]);
    expect(csvRecord({ is_approved: false })).toEqual(['', '', '', '', '대기중', 0, 0, 0, '']);
  });

  it('shows the sign-up time in the viewer\'s time zone and leaves an unreadable one empty', () => {
    expect(csvRecord(row({ createdat: '2026-01-05T23:30:00Z' }), 'UTC')[8]).toMatch(KOREAN_TIME('2026. 1. 5.', '11:30:00'));
    expect(csvRecord(row({ createdat: '2026-01-05T23:30:00Z' }), 'Asia/Seoul')[8]).toMatch(KOREAN_TIME('2026. 1. 6.', '8:30:00'));
    expect(csvRecord(row({ createdat: 'yesterday' }), 'UTC')[8]).toBe('');
  });

  it('leaves out the administrator\'s own row', () => {
    const rows = [row({ email: 'me@example.test' }), row({ email: 'a@example.test' })];
    expect(usersCsvRecords(rows, 'me@example.test').map((r) => r[1])).toEqual(['a@example.test']);
  });
});

describe('the file', () => {
  it('is a byte-order mark, the header and one line per record without a final line feed', async () => {
    const records = usersCsvRecords([row({ nickname: 'A' }), row({ nickname: 'B' }), row({ nickname: 'C' })], undefined, 'UTC');
    const blob = csvBlob(csvText(records));
    expect(blob.type).toBe('text/csv;charset=utf-8;');
    const bytes = await blobBytes(blob);
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const text = new TextDecoder().decode(bytes.slice(3));
    const lines = text.split('\n');
    expect(lines[0]).toBe('이름,이메일,소속,역할,승인상태,전체크레딧,사용크레딧,잔여크레딧,가입일');
    expect(lines).toHaveLength(4);
    expect(lines.slice(1).map((l) => l.split(',')[0])).toEqual(['A', 'B', 'C']);
    expect(text.endsWith('\n')).toBe(false);
  });

  it.each([
    ['2026-12-16T12:39:27.123Z', 'users_export_2026-12-16T12-39-27.csv'],
    ['2026-01-02T03:04:05.000Z', 'users_export_2026-01-02T03-04-05.csv'],
  ])('made at %s is named %s', (time, name) => {
    expect(exportFileName(new Date(time))).toBe(name);
  });
});

describe('a CSV reader reads back exactly the values written', () => {
  const folder = mkdtempSync(join(tmpdir(), 'vemora-csv-'));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  it('through quotes, commas, line breaks, Korean and neutralised formulas', async () => {
    const rows = [
      row({ nickname: '김, "철수"', email: 'a@example.test', affiliation: '서울대학교\n공과대학' }),
      row({ nickname: '=1+2', email: '+82@example.test', affiliation: '-x', role: 'admin', is_approved: false, used_credits: 12 }),
      row({ nickname: 'line\r\nbreak', email: '@home', affiliation: null, total_credits: undefined as never }),
    ];
    const records = usersCsvRecords(rows, undefined, 'UTC');
    const file = join(folder, 'users.csv');
    writeFileSync(file, await blobBytes(csvBlob(csvText(records))));
    // utf-8-sig drops the byte-order mark, as spreadsheet programs do.
    const read = execFileSync('python3', ['-c', [
      'import csv, json, sys',
      'with open(sys.argv[1], newline="", encoding="utf-8-sig") as f: print(json.dumps(list(csv.reader(f))))',
    ].join('\n'), file], { encoding: 'utf8' });
    const shown = signUpTime('2026-01-05T09:30:00Z', 'UTC');
    const neutral = (v: string) => (/^[=+\-@\t\r]/.test(v) ? `'${v}` : v);
    expect(JSON.parse(read)).toEqual([
      ['이름', '이메일', '소속', '역할', '승인상태', '전체크레딧', '사용크레딧', '잔여크레딧', '가입일'],
      ['김, "철수"', 'a@example.test', '서울대학교\n공과대학', 'user', '승인됨', '10', '4', '6', shown],
      [neutral('=1+2'), neutral('+82@example.test'), neutral('-x'), 'admin', '대기중', '10', '12', '-2', shown],
      ['line\r\nbreak', neutral('@home'), '', 'user', '승인됨', '0', '4', '-4', shown],
    ]);
  });
});
