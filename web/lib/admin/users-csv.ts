// The administration list as a CSV file that spreadsheet programs open as it was shown: a
// byte-order mark so that the Korean headers come out as UTF-8, cells quoted where a comma,
// quote or line break would split them, and text that a spreadsheet would run as a formula
// turned into plain text.
import type { AdminUserRow } from '@/lib/api/types';

export const CSV_COLUMNS = ['이름', '이메일', '소속', '역할', '승인상태', '전체크레딧', '사용크레딧', '잔여크레딧', '가입일'] as const;

export type CsvValue = string | number | null | undefined;

// A leading apostrophe is what spreadsheets take as "this is text"; it is shown as the first
// character by readers that do not know the convention.
const FORMULA_START = /^[=+\-@\t\r]/;

/** One cell: text that could start a formula is prefixed with "'"; numbers are left as they are. */
export function csvCell(value: CsvValue): string {
  if (value === null || value === undefined) return '';
  let text = String(value);
  if (typeof value === 'string' && FORMULA_START.test(text)) text = `'${text}`;
  return /[",\n\r]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

/** The sign-up time as Korean readers see it, in the viewer's time zone; empty when absent or unreadable. */
export function signUpTime(createdat: string | null | undefined, timeZone?: string): string {
  if (!createdat) return '';
  const time = new Date(createdat);
  if (Number.isNaN(time.getTime())) return '';
  return time.toLocaleString('ko-KR', timeZone ? { timeZone } : undefined);
}

const count = (n: unknown): number => (typeof n === 'number' && Number.isFinite(n) ? n : 0);

/** The values of one exported record, in the order of `CSV_COLUMNS`. */
export function csvRecord(row: Partial<AdminUserRow>, timeZone?: string): CsvValue[] {
  const total = count(row.total_credits);
  const used = count(row.used_credits);
  return [
    row.nickname ?? '',
    row.email ?? '',
    row.affiliation ?? '',
    row.role ?? '',
    row.is_approved ? '승인됨' : '대기중',
    total,
    used,
    total - used,
    signUpTime(row.createdat, timeZone),
  ];
}

/** Header and records joined by "\n", without a line break after the last. */
export function csvText(records: CsvValue[][]): string {
  return [CSV_COLUMNS.map(csvCell), ...records.map((r) => r.map(csvCell))].map((cells) => cells.join(',')).join('\n');
}

/** The records of every row but the signed-in administrator's own. */
export function usersCsvRecords(rows: Partial<AdminUserRow>[], ownEmail: string | undefined, timeZone?: string): CsvValue[][] {
  return rows.filter((row) => ownEmail === undefined || row.email !== ownEmail).map((row) => csvRecord(row, timeZone));
}

export const CSV_TYPE = 'text/csv;charset=utf-8;';

/** The file's content: a byte-order mark, then the text. */
export function csvBlob(text: string): Blob {
  return new Blob(['\uFEFF' + text], { type: CSV_TYPE });
}

/** "users_export_YYYY-MM-DDTHH-MM-SS.csv", in UTC. */
export function exportFileName(now: Date): string {
  return `users_export_${now.toISOString().replace(/[:.]/g, '-').slice(0, -5)}.csv`;
}
