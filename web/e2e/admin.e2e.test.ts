// The administration page in a browser against the REST stand-in's organisation: an
// administrator approves and grants credits, a super administrator changes role and affiliation,
// the exported file reads back as the rows shown, and a plain user never sees the page.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, BrowserContext, Dialog, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { routeRestTo, startRestStandIn, type RestStandIn } from './standins';

let site: RunningServer;
let browser: Browser;
let rest: RestStandIn;
let context: BrowserContext | undefined;
const folder = mkdtempSync(join(tmpdir(), 'vemora-admin-'));

beforeAll(async () => {
  [site, browser, rest] = await Promise.all([serveExport('shipped'), launchChromium(), startRestStandIn()]);
});
afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), rest?.close()]);
  rmSync(folder, { recursive: true, force: true });
});
beforeEach(() => rest.reset());
afterEach(async () => {
  await context?.close();
  context = undefined;
});

// The stand-in's accounts sign in with these tokens (an ordinary browser keeps them as cookies).
const TOKEN = { super_admin: 'admin-standin-1', admin: 'admin-standin-2', user: 'admin-standin-3' } as const;

interface Opened {
  page: Page;
  dialogs: string[];
}

/** Opens "/admin" signed in as `role`; prompts are answered from `answers` in turn. */
async function openAdmin(role: keyof typeof TOKEN, answers: string[] = []): Promise<Opened> {
  context = await browser.newContext({ acceptDownloads: true, timezoneId: 'Asia/Seoul' });
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  await context.addCookies([{ name: 'accessToken', value: TOKEN[role], url: site.url }]);
  const page = await context.newPage();
  const dialogs: string[] = [];
  page.on('dialog', (dialog: Dialog) => {
    dialogs.push(`${dialog.type()}: ${dialog.message()}`);
    void (dialog.type() === 'prompt' ? dialog.accept(answers.shift() ?? '') : dialog.accept());
  });
  await page.goto(`${site.url}/admin`);
  return { page, dialogs };
}

const row = (page: Page, email: string) => page.locator(`[data-user-row="${email}"]`);
const stateOf = (id: number) => rest.admin.get().users.find((u) => u.id === id)!;

describe('an administrator', () => {
  it('approves a pending user and adds credits; the service keeps both', async () => {
    const { page, dialogs } = await openAdmin('admin', ['25']);
    await expect.poll(() => page.locator('[data-user-row]').count()).toBe(3);
    expect(await page.locator('[data-own-account]').textContent()).toContain('org.admin@example.test');
    await expect.poll(() => page.locator('[data-stat-value]').allTextContents()).toEqual(['3', '2', '1', '660', '210']);

    await row(page, 'pending.user@example.test').locator('[data-action="approve"]').click();
    await expect.poll(() => row(page, 'pending.user@example.test').locator('[data-status-badge]').textContent()).toBe('승인됨');
    expect(stateOf(4).is_approved).toBe(true);
    await expect.poll(() => page.locator('[data-stat-value]').allTextContents()).toEqual(['3', '3', '0', '660', '210']);

    await row(page, 'pending.user@example.test').locator('[data-action="add-credits"]').click();
    await expect.poll(() => dialogs.at(-1)).toBe('alert: Credits added successfully');
    expect(dialogs).toEqual(['prompt: Enter the number of credits to add:', 'alert: Credits added successfully']);
    expect(stateOf(4).total_credits).toBe(25);
    await expect.poll(() => row(page, 'pending.user@example.test').locator('[data-cell="credits"]').textContent()).toBe('0/25');
    // Nothing of the super administrator's controls, and no one outside the affiliation.
    expect(await page.locator('[data-role-select], [data-affiliation-select]').count()).toBe(0);
    expect(await row(page, 'other.campus@example.test').count()).toBe(0);
  });

  it('shows its own account with each value inside its column in a window 1000 px wide', async () => {
    const { page } = await openAdmin('admin');
    await expect.poll(() => page.locator('[data-own-account]').textContent()).toContain('org.admin@example.test');
    await page.setViewportSize({ width: 1000, height: 700 });
    const spills = await page.locator('[data-own-account] dl > div').evaluateAll((items) => items.flatMap((item) => {
      const column = item.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(item.querySelector('dd')!);
      return [...range.getClientRects()].some((r) => r.left < column.left - 0.5 || r.right > column.right + 0.5) ? [item.textContent] : [];
    }));
    expect(spills).toEqual([]);
  });

  it('is told when the service adjusts a subtraction and when nothing is left', async () => {
    const { page, dialogs } = await openAdmin('admin', ['500']);
    await row(page, 'approved.user@example.test').locator('[data-action="subtract-credits"]').click();
    await expect.poll(() => dialogs.length).toBe(3);
    expect(dialogs[1]).toBe("confirm: Warning: You're trying to subtract 500 credits, but only 450 can be subtracted.\n\n" +
      'The system will automatically adjust to subtract 450 credits instead.\n\nDo you want to proceed?');
    expect(dialogs[2]).toBe('alert: Credits updated with adjustment:\n\nRequested 500 credits, but only 450 could be subtracted.');
    expect(stateOf(3).total_credits).toBe(150);
    await row(page, 'used.up@example.test').locator('[data-action="subtract-credits"]').click();
    await expect.poll(() => dialogs.at(-1)).toBe('alert: Cannot subtract credits. This user has already used 60 out of 60 credits.');
  });

  it('exports a file that a CSV reader reads back as the rows shown', async () => {
    const users = rest.admin.get().users;
    users[2].nickname = '=HYPERLINK("http://x","김, 철수")';
    rest.admin.set({ users });
    const { page, dialogs } = await openAdmin('admin');
    await expect.poll(() => page.locator('[data-user-row]').count()).toBe(3);
    const shown = await page.locator('[data-user-row]').evaluateAll((rows) =>
      rows.map((r) => ['nickname', 'email', 'affiliation', 'role', 'status', 'credits'].map((c) => r.querySelector(`[data-cell="${c}"]`)!.textContent!)),
    );
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('[data-admin-export]').click()]);
    expect(download.suggestedFilename()).toMatch(/^users_export_\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.csv$/);
    const file = join(folder, 'export.csv');
    await download.saveAs(file);
    expect([...readFileSync(file).subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    await expect.poll(() => dialogs).toEqual(['alert: 3명의 사용자 데이터가 다운로드되었습니다']);

    const read = JSON.parse(execFileSync('python3', ['-c', [
      'import csv, json, sys',
      'with open(sys.argv[1], newline="", encoding="utf-8-sig") as f: print(json.dumps(list(csv.reader(f))))',
    ].join('\n'), file], { encoding: 'utf8' })) as string[][];
    expect(read[0]).toEqual(['이름', '이메일', '소속', '역할', '승인상태', '전체크레딧', '사용크레딧', '잔여크레딧', '가입일']);
    // A cell that a spreadsheet would run as a formula carries the apostrophe that makes it text.
    const plain = (cell: string) => cell.replace(/^'(?=[=+\-@\t\r])/, '');
    const asShown = read.slice(1).map((r) => [plain(r[0]), r[1], r[2], r[3], r[4], `${r[6]}/${r[5]}`]);
    expect(asShown).toEqual(shown);
    expect(read[1][0]).toBe('\'=HYPERLINK("http://x","김, 철수")');
    expect(read.slice(1).map((r) => Number(r[5]) - Number(r[6]))).toEqual(read.slice(1).map((r) => Number(r[7])));
    expect(read.slice(1).every((r) => /^2026\. 1\. \d\. /.test(r[8]))).toBe(true);
  });
});

describe('a super administrator', () => {
  it('changes a user\'s role, with the managed domain typed, and affiliation', async () => {
    const { page, dialogs } = await openAdmin('super_admin', ['campus.example']);
    await expect.poll(() => page.locator('[data-user-row]').count()).toBe(5);
    const options = await row(page, 'other.campus@example.test').locator('[data-affiliation-select] option').allTextContents();
    expect(options).toEqual(['서울대학교', 'KAIST']);
    await row(page, 'other.campus@example.test').locator('[data-role-select]').selectOption('admin');
    await expect.poll(() => dialogs.at(-1)).toBe('alert: User role updated successfully');
    expect(dialogs[0]).toBe('prompt: Enter the email domain this admin will manage (e.g., example.com):');
    await row(page, 'other.campus@example.test').locator('[data-affiliation-select]').selectOption('서울대학교');
    await expect.poll(() => dialogs.at(-1)).toBe('alert: User affiliation updated successfully');
    expect([stateOf(6).role, stateOf(6).managed_domain, stateOf(6).affiliation]).toEqual(['admin', 'campus.example', '서울대학교']);
    await expect.poll(() => row(page, 'other.campus@example.test').locator('[data-role-badge]').textContent()).toBe('admin');
  });
});

describe('the route guard', () => {
  it('sends a plain user reaching "/admin" to "/" before any administrative call', async () => {
    const { page } = await openAdmin('user');
    await expect.poll(() => new URL(page.url()).pathname).toBe('/');
    expect(rest.callsTo('/api/auth').length).toBeGreaterThan(0);
    expect(rest.requests().filter((r) => r.path.startsWith('/api/admin'))).toEqual([]);
  });
});
