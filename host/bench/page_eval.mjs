// Evaluates EXPRESSION (awaited) in the first page whose address starts with PREFIX, through the
// DevTools endpoint on PORT, and prints the JSON of its value.
// usage: node --experimental-websocket page_eval.mjs PORT PREFIX EXPRESSION
const [port, prefix, expression] = process.argv.slice(2);
const targets = await (await fetch(`http://127.0.0.1:${port}/json/list`)).json();
const page = targets.find((t) => t.type === 'page' && t.url.startsWith(prefix));
if (!page) process.exit(1);
const ws = new WebSocket(page.webSocketDebuggerUrl);
await new Promise((resolve, reject) => { ws.onopen = resolve; ws.onerror = reject; });
ws.send(JSON.stringify({ id: 1, method: 'Runtime.evaluate', params: { expression, awaitPromise: true, returnByValue: true } }));
const reply = await new Promise((resolve) => {
  ws.onmessage = (event) => {
    const message = JSON.parse(event.data);
    if (message.id === 1) resolve(message);
  };
});
const result = reply.result?.result;
console.log(JSON.stringify(result && 'value' in result ? result.value : null));
ws.close();
