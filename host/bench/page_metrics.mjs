// How often the page at PREFIX recalculated style and laid out, per second, over SECONDS,
// read through the DevTools endpoint on PORT. Prints one JSON object.
// usage: node --experimental-websocket page_metrics.mjs PORT PREFIX SECONDS
import { connectToPage } from '../tests/blackbox/cdp_page.mjs';

const [port, prefix, secondsText] = process.argv.slice(2);
const seconds = Number(secondsText);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

const { ws, send } = await connectToPage(port, Date.now() + 10_000, prefix);
async function metrics() {
  const { metrics: list } = (await send('Performance.getMetrics')).result;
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
