// One evaluation in the program's page: the JSON answer the tests' page_eval prints.
import { readFileSync } from 'node:fs';
import { connectToPage } from './cdp_page.mjs';

// An EXPRESSION of "@FILE" evaluates the script in FILE. Answers {value}, {exception}, {timeout}
// or {closed}; throws when no page of the program appears in time.
export async function evaluateInPage(port, expressionArg, timeoutSeconds) {
  const expression = expressionArg.startsWith('@') ? readFileSync(expressionArg.slice(1), 'utf8') : expressionArg;
  const deadline = Date.now() + Number(timeoutSeconds || 20) * 1000;
  const { ws, send } = await connectToPage(port, deadline);
  const remaining = Math.max(1000, deadline - Date.now());
  let timer;
  const reply = await Promise.race([
    send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true }),
    new Promise((resolve) => { timer = setTimeout(() => resolve({ timeout: true }), remaining); }),
    // A program that ends (or crashes) takes its page along: say so at once.
    new Promise((resolve) => ws.addEventListener('close', () => resolve({ closed: true }))),
  ]);
  clearTimeout(timer);
  ws.close();
  if (reply.timeout) return { timeout: true };
  if (reply.closed) return { closed: true };
  // The page's document went away meanwhile (a navigation): no value of it to give.
  if (reply.error) return { error: reply.error.message ?? String(reply.error) };
  if (reply.result?.exceptionDetails) {
    return { exception: reply.result.exceptionDetails.exception?.value ?? reply.result.exceptionDetails.text };
  }
  return { value: reply.result?.result?.value ?? null };
}
