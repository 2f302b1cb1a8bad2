// How often the page at PREFIX recalculated style and laid out, per second, over SECONDS,
// read through the DevTools endpoint on PORT. Prints one JSON object.
// usage: node --experimental-websocket page_metrics.mjs PORT PREFIX SECONDS
const [port, prefix, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
const page = targets.find((t) => t.type === 'page' && t.url.startsWith(prefix));
if (!page) {
  console.error(`no page at ${prefix}`);
  process.exit(1);
}
const ws = new WebSocket(page.webSocketDebuggerUrl);
await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
let nextId = 1;
function send(method, params = {}) {
  const id = nextId++;
  ws.send(JSON.stringify({ id, method, params }));
  return new Promise((resolve) => {
    ws.addEventListener('message', function onMessage(event) {
      const message = JSON.parse(event.data);
      if (message.id !== id) return;
      ws.removeEventListener('message', onMessage);
      resolve(message.result);
    });
  });
}
async function metrics() {
  const { metrics: list } = await send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}
await send('Performance.enable');
const before = await metrics();
await pause(seconds * 1000);
const after = await metrics();
const rate = (name) => (after[name] - before[name]) / (after.Timestamp - before.Timestamp);
console.log(JSON.stringify({
  recalcStylePerS: rate('RecalcStyleCount'),
  layoutPerS: rate('LayoutCount'),
  scriptShare: rate('ScriptDuration'),
  taskShare: rate('TaskDuration'),
}));
ws.close();
