// Prints the wall-clock time (ms since the epoch) of the first contentful paint of the first page
// whose address starts with PREFIX, read through the DevTools endpoint on PORT.
// usage: node --experimental-websocket first_paint.mjs PORT PREFIX [TIMEOUT_SECONDS]
const [port, prefix, timeoutText] = process.argv.slice(2);
const deadline = Date.now() + Number(timeoutText || 60) * 1000;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const expression = `(() => { const e = performance.getEntriesByName('first-contentful-paint')[0];
  return e ? performance.timeOrigin + e.startTime : null; })()`;

async function pageTarget() {
  while (Date.now() < deadline) {
    try {
      const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
      const page = targets.find((t) => t.type === 'page' && t.url.startsWith(prefix));
      if (page) return page;
    } catch {}
    await pause(20);
  }
  throw new Error(`no page at ${prefix} appeared`);
}

const ws = new WebSocket((await pageTarget()).webSocketDebuggerUrl);
await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
let nextId = 1;
function evaluate() {
  const id = nextId++;
  ws.send(JSON.stringify({ id, method: 'Runtime.evaluate', params: { expression, returnByValue: true } }));
  return new Promise((resolve) => {
    ws.addEventListener('message', function onMessage(event) {
      const message = JSON.parse(event.data);
      if (message.id !== id) return;
      ws.removeEventListener('message', onMessage);
      resolve(message.result?.result?.value ?? null);
    });
  });
}
while (Date.now() < deadline) {
  const painted = await evaluate();
  if (painted) { console.log(Math.round(painted)); process.exit(0); }
  await pause(50);
}
console.error('no contentful paint in time');
process.exit(1);
