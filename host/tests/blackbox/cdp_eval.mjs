// Evaluates a JavaScript expression in the program's page through the web engine's DevTools
// endpoint and prints the JSON of its (awaited) value.
// usage: node --experimental-websocket cdp_eval.mjs PORT EXPRESSION [TIMEOUT_SECONDS]
// An EXPRESSION of "@FILE" evaluates the script in FILE.
import { readFileSync } from 'node:fs';

const [port, expressionArg, timeoutText] = process.argv.slice(2);
const expression = expressionArg.startsWith('@') ? readFileSync(expressionArg.slice(1), 'utf8') : expressionArg;
const deadline = Date.now() + Number(timeoutText || 20) * 1000;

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
const remaining = Math.max(1000, deadline - Date.now());
const reply = await Promise.race([
  send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }),
  new Promise((resolve) => setTimeout(() => resolve({ timeout: true }), remaining)),
  // A program that ends (or crashes) takes its page along: say so at once.
  new Promise((resolve) => ws.addEventListener('close', () => resolve({ closed: true }))),
]);
ws.close();
if (reply.timeout) { console.log(JSON.stringify({ timeout: true })); process.exit(0); }
if (reply.closed) { console.log(JSON.stringify({ closed: true })); process.exit(0); }
if (reply.result?.exceptionDetails) {
  console.log(JSON.stringify({ exception: reply.result.exceptionDetails.exception?.value ?? reply.result.exceptionDetails.text }));
} else {
  console.log(JSON.stringify({ value: reply.result?.result?.value ?? null }));
}
process.exit(0);
