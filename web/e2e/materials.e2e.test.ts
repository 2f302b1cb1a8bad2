// Reference materials in Chromium against the REST stand-in: a file chosen in the desktop
// Materials category goes to storage byte for byte, shows its processing stages and ends ready
// with the terms of its text; selecting it is stored and counted; the glossary editor's save
// reaches the service; a processing failure shows the service's reason for 4 s; the browser
// sidebar lists the same materials with their term counts and deletes after its question.
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { appConfig } from '../lib/config/app-config';
import { launchChromium, serveExport, type RunningServer } from './harness';
import { routeRestTo, startRestStandIn, type RestStandIn } from './standins';

let site: RunningServer;
let browser: Browser;
let rest: RestStandIn;
let context: BrowserContext | undefined;

beforeAll(async () => {
  [site, rest] = await Promise.all([serveExport('e2e'), startRestStandIn()]);
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
  await Promise.all([site?.close(), rest?.close()]);
});
afterEach(async () => {
  await context?.close();
  context = undefined;
  rest.reset();
});

async function openFixture(): Promise<Page> {
  context = await browser.newContext();
  await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
  await context.addCookies([{ name: 'accessToken', value: 'materials-token', url: site.url }]);
  const page = await context.newPage();
  await page.goto(`${site.url}/e2e/materials`);
  await page.locator('[data-materials-settings]').waitFor();
  // Every upload state the desktop category shows, in order.
  await page.evaluate(() => {
    const w = window as unknown as { __uploadStates: string[] };
    w.__uploadStates = [];
    const note = () => {
      const el = document.querySelector('[data-fixture-desktop] [data-material-upload]');
      const state = el ? `${el.getAttribute('data-upload-state')}:${el.textContent}` : 'none';
      if (w.__uploadStates.at(-1) !== state) w.__uploadStates.push(state);
    };
    note();
    new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  });
  return page;
}

const TEXT = 'Kubernetes\nmRNA vaccine\n서울대학교\n';
const chooseFile = (page: Page, name: string, text: string) =>
  page.locator('[data-fixture-desktop] [data-material-file-input]').setInputFiles({ name, mimeType: 'application/pdf', buffer: Buffer.from(text) });
const desktopRow = (page: Page, id: number) => page.locator(`[data-fixture-desktop] [data-material-row="${id}"]`);

describe('reference materials', () => {
  it('uploads a file through its stages to a ready material, selects it and saves an edited glossary', { timeout: 60_000 }, async () => {
    rest.materials.setStageMs(1500);
    const page = await openFixture();
    await chooseFile(page, 'lecture <b>notes</b>.pdf', TEXT);
    await expect.poll(() => desktopRow(page, 1).getAttribute('data-status'), { timeout: 30_000 }).toBe('ready');

    const states = await page.evaluate(() => (window as unknown as { __uploadStates: string[] }).__uploadStates);
    const stages = states.map((s) => s.split(':')[0]).filter((s, i, all) => i === 0 || all[i - 1] !== s);
    expect(stages).toEqual(['idle', 'uploading', 'converting', 'extracting', 'idle']);
    expect(states).toContain('extracting:Extracting terms...lecture <b>notes</b>.pdf');
    expect(await page.locator('[data-fixture-desktop] b').count()).toBe(0);

    // What storage got, and who carried the token.
    expect(rest.materials.upload(1)?.bytes.toString()).toBe(TEXT);
    expect(rest.materials.upload(1)?.filename).toBe('lecture <b>notes</b>.pdf');
    const calls = rest.requests().filter((r) => !r.preflight);
    const auth = (path: string) => calls.find((r) => r.path === path)?.headers.authorization;
    expect([auth('/api/materials/upload-url'), auth('/api/materials/convert'), auth('/__storage/materials/1')]).toEqual([
      'Bearer materials-token',
      'Bearer materials-token',
      undefined,
    ]);
    expect(JSON.parse(calls.find((r) => r.path === '/api/materials/convert')!.body)).toEqual({
      storage_path: 'materials/1/lecture <b>notes</b>.pdf',
      filename: 'lecture <b>notes</b>.pdf',
      material_id: 1,
      file_size: Buffer.byteLength(TEXT),
    });
    // The sidebar reloads on the announcement too.
    await expect.poll(() => page.locator('[data-fixture-sidebar] [data-material-entry="1"] [data-material-top]').textContent()).toBe('3 terms');
    await expect.poll(() => page.locator('[data-fixture-desktop]').textContent()).toContain('Reference materials (1)');

    await desktopRow(page, 1).getByRole('checkbox', { name: 'Select' }).check();
    expect(await page.evaluate(() => localStorage.getItem('lc_selected_materials'))).toBe('[1]');
    expect(await page.locator('[data-applied-materials]').textContent()).toBe('Reference materials 1 applied');

    await desktopRow(page, 1).getByRole('button', { name: 'Edit glossary' }).click();
    const editor = page.locator('[data-glossary-editor]');
    await editor.getByRole('button', { name: 'mRNA vaccine' }).click();
    await editor.locator('[data-glossary-edit-field]').fill('mRNA vaccines');
    await editor.locator('[data-glossary-edit-field]').press('Enter');
    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.waitFor({ state: 'detached' });
    expect(rest.account.get().materials[0].glossary).toEqual(['Kubernetes', 'mRNA vaccines', '서울대학교']);

    // While recording the category offers nothing to change.
    await page.locator('[data-fixture-recording]').check();
    expect(await desktopRow(page, 1).getByRole('checkbox').isDisabled()).toBe(true);
    expect(await desktopRow(page, 1).getByRole('button').count()).toBe(0);
    expect(await page.locator('[data-fixture-desktop] [data-material-upload]').count()).toBe(0);
  });

  it("shows the service's reason for a failed processing for 4 s, then takes files again", { timeout: 60_000 }, async () => {
    rest.materials.setStageMs(200);
    rest.materials.failNext('Unreadable scan');
    const page = await openFixture();
    await chooseFile(page, 'scan.pdf', 'x');
    const error = page.locator('[data-fixture-desktop] [data-upload-error]');
    await error.waitFor({ timeout: 30_000 });
    expect(await error.textContent()).toBe('Unreadable scan');
    await error.waitFor({ state: 'detached', timeout: 15_000 });
    expect(await page.locator('[data-fixture-desktop] [data-material-upload]').getAttribute('data-upload-state')).toBe('idle');
    expect(rest.account.get().materials[0]).toMatchObject({ id: 1, status: 'error', error_message: 'Unreadable scan' });
  });

  it('the sidebar counts the selection, and deletes a material after its question, dropping its id', async () => {
    rest.account.set({
      materials: [
        { id: 1, filename: 'a.pdf', status: 'ready', error_message: null, glossary: ['cell', 'gene'] },
        { id: 2, filename: 'b.pdf', status: 'extracting', error_message: null, glossary: null },
        { id: 3, filename: 'c.pdf', status: 'ready', error_message: null, glossary: null },
      ],
    });
    context = await browser.newContext();
    await context.addInitScript(() => localStorage.setItem('lc_selected_materials', '[1,"gone"]'));
    await routeRestTo(context, appConfig.api.orvelBaseUrl, rest.url);
    await context.addCookies([{ name: 'accessToken', value: 't', url: site.url }]);
    const page = await context.newPage();
    await page.goto(`${site.url}/e2e/materials`);
    const heading = page.locator('[data-fixture-sidebar] [data-materials-heading]');
    await expect.poll(() => heading.textContent()).toBe('Reference materials (2/2 selected)');
    const entry = (id: number) => page.locator(`[data-fixture-sidebar] [data-material-entry="${id}"]`);
    expect(await entry(2).locator('[data-material-top]').textContent()).toBe('Extracting terms...');
    expect(await entry(2).getByRole('checkbox').count()).toBe(0);

    await entry(1).hover();
    await entry(1).getByRole('button', { name: 'Delete material' }).click();
    const dialog = page.locator('[data-material-delete-dialog]');
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await entry(1).waitFor({ state: 'detached' });
    expect(await page.evaluate(() => localStorage.getItem('lc_selected_materials'))).toBe('["gone"]');
    expect(await heading.textContent()).toBe('Reference materials (1/1 selected)');
    await expect.poll(() => page.locator('[data-applied-materials]').first().textContent()).toBe('Reference materials 1 applied');
    expect(rest.account.get().materials.map((m) => m.id)).toEqual([2, 3]);
  });
});
