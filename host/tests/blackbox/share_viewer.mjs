// The viewer's side of a shared recording, in a headless Chromium of its own (Debian's): opens
// the share link, is refused twice with a wrong password, then enters the right one and waits
// for the stored lines; then asks the media-server stand-in to send one more caption to the
// recording and waits for it to show. Prints one "ok: ..." line per step; exits 1 on a failure.
// usage: node share_viewer.mjs LINK PASSWORD MEDIA_URL REST_URL DB_URL
import { chromium } from 'playwright-core';

const [link, password, media, rest, db] = process.argv.slice(2);
const fail = (what) => {
  console.error(`FAIL: ${what}`);
  process.exit(1);
};
const json = async (url, init) => (await fetch(url, { ...init, signal: AbortSignal.timeout(10000) })).json();
async function until(what, probe, seconds = 30) {
  const deadline = Date.now() + seconds * 1000;
  let last;
  while (Date.now() < deadline) {
    last = await probe().catch((e) => `error: ${e}`);
    if (last === true) return;
    await new Promise((r) => setTimeout(r, 200));
  }
  fail(`${what} (last seen: ${JSON.stringify(last)})`);
}

const asRoot = process.getuid?.() === 0;
const browser = await chromium.launch({
  executablePath: process.env.VEMORA_CHROMIUM ?? '/usr/bin/chromium', headless: true, chromiumSandbox: !asRoot,
  args: [...(asRoot ? ['--no-sandbox'] : []), '--disable-gpu', '--no-first-run'],
});
try {
  const context = await browser.newContext({ locale: 'ko-KR' });
  await context.addInitScript(() => localStorage.setItem('vemora-landing-language', 'en'));
  const page = await context.newPage();
  // Bounds for what never comes, not for how fast a busy machine opens a page.
  page.setDefaultTimeout(90000);
  await page.goto(link);
  const field = page.getByPlaceholder('0000');
  await field.waitFor({ timeout: 60000 });
  console.log('ok: the link opens the password form');

  const restBefore = (await json(`${rest}/__control/requests`)).length;
  const dbBefore = (await json(`${db}/__control/log`)).length;
  const wrong = String((Number(password) + 1) % 10000).padStart(4, '0');
  for (let attempt = 1; attempt <= 2; attempt++) {
    await field.fill(wrong);
    await page.getByRole('button', { name: 'View session' }).click();
    await until(`wrong password ${attempt} refused`, async () =>
      (await page.locator('[data-share-password-error]').getAttribute('data-share-password-error')) === 'pwmIncorrect' && (await field.inputValue()) === '');
  }
  // The viewer's own requests: the recording program keeps calling the same service meanwhile.
  const viewerOrigin = new URL(link).origin;
  const restAfter = (await json(`${rest}/__control/requests`)).slice(restBefore)
    .filter((r) => !r.preflight && r.headers?.origin === viewerOrigin).map((r) => `${r.method} ${r.path}`);
  if (JSON.stringify(restAfter) !== JSON.stringify(['POST /api/share/verify', 'POST /api/share/verify'])) fail(`after the wrong passwords the REST service saw ${restAfter}`);
  const dbAfter = (await json(`${db}/__control/log`)).slice(dbBefore).filter((e) => e.kind === 'select' || e.kind === 'join');
  if (dbAfter.length !== 0) fail(`after the wrong passwords the database saw ${JSON.stringify(dbAfter)}`);
  console.log('ok: a wrong password is refused twice alike; no table read, no channel join, no document name');

  await field.fill(password);
  await page.getByRole('button', { name: 'View session' }).click();
  const lines = () => page.locator('[data-share-line]').evaluateAll((els) => els.map((el) =>
    `${el.querySelector('[data-share-original]')?.textContent} | ${el.querySelector('[data-share-translation]')?.textContent ?? ''}`));
  await until('the stored lines show', async () => JSON.stringify(await lines()) === JSON.stringify(['Good morning | 좋은 아침입니다']));
  await until('the channel joins', async () => (await page.locator('[data-share-connection]').getAttribute('data-share-connection')) === 'connected');
  console.log(`ok: the right password shows "${await page.locator('[data-share-doc-name]').textContent()}" with its stored line, connected`);

  const send = await json(`${media}/__control/send`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ channel: 'subscribed', docNum: '7', texts: [
      JSON.stringify({ type: 'response.user_transcript.done', chat_history: [{ contentIndex: 0, content: [{ text: 'Good morning' }] }, { contentIndex: 1, content: [{ text: 'Welcome all' }] }] }),
      JSON.stringify({ type: 'response.audio_transcript.done', content_index: 1, transcript: '모두 환영합니다', translation_target: 'ko' }),
    ] }),
  });
  if (send.sent !== 1) fail(`the media-server stand-in reached ${send.sent} sessions`);
  await until('the live caption shows', async () =>
    JSON.stringify(await lines()) === JSON.stringify(['Good morning | 좋은 아침입니다', 'Welcome all | 모두 환영합니다']));
  const writes = (await json(`${db}/__control/log`)).filter((e) => e.kind === 'insert' || (e.kind === 'broadcast' && e.from === 'client'));
  if (writes.length !== 0) fail(`the viewer wrote ${JSON.stringify(writes)}`);
  const presence = (await json(`${db}/__control/log`)).filter((e) => e.kind === 'presence');
  if (presence.length !== 1 || !/^viewer-\d+$/.test(presence[0].key) || presence[0].payload?.online !== true) fail(`presence: ${JSON.stringify(presence)}`);
  console.log('ok: a caption sent now reaches the viewer live; the viewer wrote nothing but its presence');
} finally {
  await browser.close();
}
