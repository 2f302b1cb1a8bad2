// Records every toast the program's page shows, from the page's next document on and in the one
// it has now, in the page's session storage ("__toastsSeen": its text, title and description
// without the close button, and whether it lay inside the window), which survives a reload of the
// page. It stays connected to the page's DevTools endpoint until it is ended; "watching" on
// standard output says it is in place.
// usage: node --experimental-websocket toast_watch.mjs PORT
import { connectToPage } from './cdp_page.mjs';

const [port] = process.argv.slice(2);
const deadline = Date.now() + 90_000;

const observer = `(() => {
  if (window.__toastWatch) return true;
  window.__toastWatch = true;
  const seen = new WeakSet();
  const look = () => document.querySelectorAll('[data-toast]').forEach((t) => {
    if (seen.has(t)) return;
    seen.add(t);
    const r = t.getBoundingClientRect();
    const all = JSON.parse(sessionStorage.getItem('__toastsSeen') || '[]');
    all.push({ text: t.firstElementChild?.innerText ?? '', inside: r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight });
    sessionStorage.setItem('__toastsSeen', JSON.stringify(all));
  });
  const start = () => {
    new MutationObserver(look).observe(document.documentElement, { childList: true, subtree: true });
    look();
  };
  if (document.documentElement) start();
  else document.addEventListener('readystatechange', start, { once: true });
  return true;
})()`;

const { ws, send } = await connectToPage(port, deadline);
await send('Page.addScriptToEvaluateOnNewDocument', { source: observer });
await send('Runtime.evaluate', { expression: observer, returnByValue: true });
console.log('watching');
ws.addEventListener('close', () => process.exit(0));
