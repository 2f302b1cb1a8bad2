// How often the page at PREFIX recalculated style, laid out and ran animation-frame callbacks,
// per second, over SECONDS, read through the DevTools endpoint on PORT. Prints one JSON object.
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
// Counts the frames in which the page's own callbacks ran; wrapping requestAnimationFrame asks for
// no frame of its own.
const COUNT_FRAMES = `(() => {
  if (window.__benchFrames) return;
  const frames = window.__benchFrames = { count: 0, last: -1 };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    if (time !== frames.last) { frames.last = time; frames.count++; }
    callback(time);
  });
})()`;
const frameCount = async () => (await send('Runtime.evaluate', { expression: 'window.__benchFrames.count', returnByValue: true })).result?.result?.value ?? NaN;
await send('Runtime.evaluate', { expression: COUNT_FRAMES });
await send('Performance.enable');
const framesBefore = await frameCount();
const before = await metrics();
await pause(seconds * 1000);
const after = await metrics();
const framesAfter = await frameCount();
const rate = (name) => (after[name] - before[name]) / (after.Timestamp - before.Timestamp);
console.log(JSON.stringify({
  recalcStylePerS: rate('RecalcStyleCount'),
  layoutPerS: rate('LayoutCount'),
  framesPerS: (framesAfter - framesBefore) / (after.Timestamp - before.Timestamp),
  scriptShare: rate('ScriptDuration'),
  taskShare: rate('TaskDuration'),
}));
ws.close();
