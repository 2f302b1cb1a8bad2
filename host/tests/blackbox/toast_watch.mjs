// Records every toast the program's page shows, from the page's next document on and in the one
// it has now, in the page's session storage ("__toastsSeen": its text, title and description
// without the close button, and whether it lay inside the window), which survives a reload of the
// page. It stays connected to the page's DevTools endpoint until it is ended; "watching" on
// standard output says it is in place.
// usage: node --experimental-websocket toast_watch.mjs PORT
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

async function pageTarget() {
  while (Date.now() < deadline) {
    try {
      const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`, { signal: AbortSignal.timeout(3000) })).json();
      const page = targets.find((t) => t.type === 'page' && t.url.startsWith('vemora-app://'));
      if (page) return page;
    } catch {}
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error('no page of the program appeared');
}

const page = await pageTarget();
const ws = new WebSocket(page.webSocketDebuggerUrl);
await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
let nextId = 1;
function send(method, params) {
  const id = nextId++;
  ws.send(JSON.stringify({ id, method, params }));
  return new Promise((resolve) => {
    ws.addEventListener('message', function onMessage(event) {
      const message = JSON.parse(event.data);
      if (message.id !== id) return;
      ws.removeEventListener('message', onMessage);
      resolve(message);
    });
  });
}
await send('Page.addScriptToEvaluateOnNewDocument', { source: observer });
await send('Runtime.evaluate', { expression: observer, returnByValue: true });
console.log('watching');
ws.addEventListener('close', () => process.exit(0));
