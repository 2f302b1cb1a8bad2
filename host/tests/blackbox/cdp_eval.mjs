// Evaluates a JavaScript expression in the program's page through the web engine's DevTools
// endpoint and prints the JSON of its (awaited) value.
// usage: node --experimental-websocket cdp_eval.mjs PORT EXPRESSION [TIMEOUT_SECONDS]
// An EXPRESSION of "@FILE" evaluates the script in FILE.
import { evaluateInPage } from './cdp_evaluate.mjs';

const [port, expression, timeoutText] = process.argv.slice(2);
console.log(JSON.stringify(await evaluateInPage(port, expression, timeoutText)));
process.exit(0);
