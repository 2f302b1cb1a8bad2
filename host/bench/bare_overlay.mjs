// Holds a bare Chromium's page on the overlay as the program shows it: the web project's fake
// desktop host (web/e2e/fake-host.ts, bundled to FAKE_HOST_JS) installed before every document of
// the tab (so also on a page it goes to later), signed in through it, and the REST service's
// requests answered by the stand-in at REST_URL.
// Opens PAGE_URL and stays connected until killed: the init script and the routing live with
// this DevTools session.
// usage: node --experimental-websocket bare_overlay.mjs PORT PAGE_URL FAKE_HOST_JS REST_BASE REST_URL
import { connectToPage } from '../tests/blackbox/cdp_page.mjs';

const [port, pageUrl, fakeHostJs, restBase, restUrl] = process.argv.slice(2);
const { fakeHostInitScript, HOST_REFUSALS } = await import(fakeHostJs);
const MICS = [{ id: 'usb-1', name: 'USB Microphone', device_type: 'capture', is_default: true }];
const replies = {
  ...HOST_REFUSALS,
  list_audio_devices: { value: MICS },
  // The stand-in takes any token; both entries read the same one.
  'plugin:protected-store|read': { value: 'rec-access' },
};
// As the program's probe leaves its user: the virtual microphone's install put off, the
// interpreter setup done.
const STORAGE = `for (const k of ['lc_vmic_install_failed', 'lc_vmic_deferred', 'lc_speaker_setup_done']) localStorage.setItem(k, '1');`;
// The mixer's writes are answered and counted, not kept: a recording would hold every one of them.
const UNKEPT = `{ const calls = window.__e2eHostCalls, push = calls.push.bind(calls); window.__benchMixerWrites = 0;
  calls.push = (call) => call.command === 'virtual_mic_write' ? ++window.__benchMixerWrites && calls.length : push(call); }`;
const source = `(${fakeHostInitScript.toString()})(${JSON.stringify({ replies })}); ${UNKEPT} ${STORAGE}`;

const { ws, send } = await connectToPage(port, Date.now() + 30_000, '');
const base = restBase.replace(/\/+$/, '');
ws.addEventListener('message', async (event) => {
  const message = JSON.parse(event.data);
  if (message.method !== 'Fetch.requestPaused') return;
  const { requestId, request } = message.params;
  try {
    const reply = await fetch(restUrl + request.url.slice(base.length), {
      method: request.method,
      headers: request.headers,
      body: request.postData,
      redirect: 'manual',
    });
    const body = Buffer.from(await reply.arrayBuffer()).toString('base64');
    const responseHeaders = [...reply.headers].map(([name, value]) => ({ name, value }));
    await send('Fetch.fulfillRequest', { requestId, responseCode: reply.status, responseHeaders, body });
  } catch {
    await send('Fetch.failRequest', { requestId, errorReason: 'ConnectionRefused' });
  }
});
await send('Page.enable');
await send('Page.addScriptToEvaluateOnNewDocument', { source });
await send('Fetch.enable', { patterns: [{ urlPattern: `${base}/*` }] });
await send('Page.navigate', { url: pageUrl });
console.log('ready');
