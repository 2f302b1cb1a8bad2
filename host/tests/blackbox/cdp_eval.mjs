// Evaluates a JavaScript expression in the program's page through the web engine's DevTools
// endpoint and prints the JSON of its (awaited) value.
// usage: node --experimental-websocket cdp_eval.mjs PORT EXPRESSION [TIMEOUT_SECONDS]
// An EXPRESSION of "@FILE" evaluates the script in FILE.
import { readFileSync } from 'node:fs';
import { connectToPage } from './cdp_page.mjs';

const [port, expressionArg, timeoutText] = process.argv.slice(2);
const expression = expressionArg.startsWith('@') ? readFileSync(expressionArg.slice(1), 'utf8') : expressionArg;
const deadline = Date.now() + Number(timeoutText || 20) * 1000;

const { ws, send } = await connectToPage(port, deadline);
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
